#pragma once

#include <QList>
#include <QWidget>

class MainQueue;
class RQWorldTranslationView;

// The translate icon: a 40 by 40 white window with a shadow, above other windows and
// never activated, whose content is an RQWorldTranslationView. Nothing holds it: the
// icons are found among the application's top-level windows. Closing it releases it.
class RQWorldTranslationWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSize = 40;

    // An icon for `selectedText` whose top-left corner is `topLeft` (screen, device-
    // independent pixels).
    RQWorldTranslationWindow(const QPoint& topLeft, MainQueue& queue, const QString& selectedText,
                             QWidget* parent = nullptr);
    ~RQWorldTranslationWindow() override;

    // Every icon of the application, shown or hidden.
    static QList<RQWorldTranslationWindow*> allWindows();

    RQWorldTranslationView* view() const { return m_view; }
    // Shows the icon in front without activating it.
    void orderFront();
    // Hides it (it keeps until it is closed).
    void orderOut();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    RQWorldTranslationView* m_view = nullptr;
};
