#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class RQWorldTranslationView;
}
class MainQueue;
class QLabel;
class QMouseEvent;

// The content of the translate icon: the icon image on white. It knows whether the
// pointer is inside it (`flag`), and while its window shows it hears every left press
// of the application: a press with the pointer inside opens the word-translation panel
// with the selected text and closes the icon.
class RQWorldTranslationView : public QWidget
{
    Q_OBJECT
public:
    RQWorldTranslationView(MainQueue& queue, const QString& selectedText, QWidget* parent = nullptr);
    ~RQWorldTranslationView() override;

    // 1 while the pointer is inside the view, else 0.
    int flag() const { return m_flag; }
    QString selectedText() const { return m_selectedText; }
    QWidget* bgView() const;
    QLabel* bgImg() const;

    // The application-wide watch of left presses, from show until close or hide.
    void installPressFilter();
    void removePressFilter();
    bool hasPressFilter() const { return m_filtering; }

    // A left press anywhere in the application: with `flag` 1 it opens a panel and
    // closes the icon's window; otherwise nothing.
    void leftMouseWithEvent(QMouseEvent* event);
    // Hides the panels that show and opens a new one with the selected text.
    void showTranslationWindows();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::RQWorldTranslationView> ui;
    MainQueue& m_queue;
    QString m_selectedText;
    int m_flag = 0;
    bool m_filtering = false;
};
