#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class RQLogWindowController;
}

class QPlainTextEdit;

// A window that shows the in-app log as plain text, from the layout "RQLogWindowController".
class RQLogWindowController : public QWidget
{
    Q_OBJECT
public:
    explicit RQLogWindowController(QWidget* parent = nullptr);
    ~RQLogWindowController() override;

    // Shows the whole log; a missing or empty log leaves the text as it was. The argument
    // is not used.
    void reloadWithText(const QString& text = QString());

    QPlainTextEdit* logtextView() const;

private:
    std::unique_ptr<Ui::RQLogWindowController> ui;
};
