#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace Ui {
class RQAppAdaptWindowController;
}

// The notice window: one message and an OK button, above other windows. It takes the
// focus when shown; Return and Escape close it as OK does. The window deletes itself
// when it is closed, so whoever opened it may forget it.
class RQAppAdaptWindowController : public QWidget
{
    Q_OBJECT
public:
    explicit RQAppAdaptWindowController(QWidget* parent = nullptr);
    ~RQAppAdaptWindowController() override;

    // Opens a notice with `text` at 200 points right of and above the lower-left
    // corner of `opener` (of the screen origin when there is none).
    static RQAppAdaptWindowController* openNotice(const QString& text, const QWidget* opener);

    void reloadWithText(const QString& text);
    QString text() const;
    void closemsgwindow();
    void closeWindows();
    // Moves the window's lower-left corner (y up) to `origin`.
    void setFrameOrigin(const QPoint& origin);
    QPoint frameOrigin() const;

public Q_SLOTS:
    void sureBtnClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void windowDidLoad();

    std::unique_ptr<Ui::RQAppAdaptWindowController> ui;
    QPointer<QTimer> checkmsgtimer;
};
