#pragma once

#include <QWidget>

class QMouseEvent;

// A translate icon of another kind: a 40 by 40 window with the icon image, above other
// windows and never activated. While it shows, any left press in the application (there
// is no pointer test) opens an RQVexoWorldTranslationWindowController and closes this
// window. Closing releases it. No feature opens it.
class RQVexoWorldTranslationImageViewWindowController : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSize = 40;

    explicit RQVexoWorldTranslationImageViewWindowController(QWidget* parent = nullptr);
    ~RQVexoWorldTranslationImageViewWindowController() override;

    // Shows the window in front without activating it.
    void orderFront();
    bool hasPressMonitor() const { return m_monitoring; }

    // A left press anywhere in the application: opens the panel window and closes this
    // window.
    void leftMouseWithEvent(QMouseEvent* event);
    // Opens a new RQVexoWorldTranslationWindowController at the floating level, in front;
    // nothing keeps it.
    void showTranslationWindows();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void installPressMonitor();
    void removePressMonitor();

    bool m_monitoring = false;
};
