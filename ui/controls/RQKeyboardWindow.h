#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractButton;
class QAbstractItemView;
class QKeyEvent;
class QWidget;
class RQFocusRing;

// What the keyboard does in a window the user works in (the main window and the
// windows opened from it), for every control in it alike: the control with the focus
// carries a focus ring; Return and Enter press the focused button (Space presses it
// through the button itself), or the default button when the focus is on no button;
// Escape gives the window's cancel action. In a list that has the focus, the ring
// marks the current row. A window that takes the focus when opened is activated when
// shown and gives the focus back to the window it took it from when it is hidden.
class RQKeyboardWindow : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        // Pressed by Return when the focus is on no button; the focus of a window that
        // takes it starts there.
        QAbstractButton* defaultButton = nullptr;
        // Escape; without one Escape is left to the window.
        std::function<void()> cancel;
        // The window is activated when shown.
        bool takesFocus = false;
    };

    // Keyboard handling for `root` and everything inside it; the object is a child of
    // `root` and lives as long as it does.
    static RQKeyboardWindow* attach(QWidget* root, Options options);
    static RQKeyboardWindow* of(const QWidget* root);

    QWidget* root() const { return m_root; }
    // The ring, while a widget inside the root has the focus.
    RQFocusRing* ring() const;
    // The widget the ring marks now; null when none.
    QWidget* markedWidget() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RQKeyboardWindow(QWidget* root, Options options);
    void focusChanged(QWidget* now);
    void markFocus();
    bool handleKey(QKeyEvent* event);

    QWidget* m_root = nullptr;
    Options m_options;
    QPointer<RQFocusRing> m_ring;
    QPointer<QAbstractItemView> m_view;
    QMetaObject::Connection m_currentChanged;
    QPointer<QWidget> m_previousWindow;
};
