#pragma once

#include <QtGlobal>

#include <memory>

class X11Connection;

// Where the keyboard focus of the X server of $DISPLAY is, and which client's window that
// is as a window manager counts them: the top-level window of an application, whether the
// focus is on it, on a child of it, or on a frame a window manager put around it.
class X11InputFocus
{
public:
    X11InputFocus();
    ~X11InputFocus();

    bool isValid() const;
    // The window that has the input focus as the server says: XCB_NONE, the root,
    // XCB_INPUT_FOCUS_POINTER_ROOT (1) or a window.
    quint32 window() const;
    // The client that has the input focus (clientOf(window())).
    quint32 client() const;
    // The client that `window` belongs to: the nearest of it and its ancestors with WM_STATE
    // (set by a window manager on the clients it manages), else the first window with
    // WM_STATE inside its top-level (`window` is a frame), else its top-level (no window
    // manager); 0 for no window, PointerRoot, the root or a window that is gone.
    quint32 clientOf(quint32 window) const;

private:
    bool hasWmState(quint32 window) const;
    quint32 clientBelow(quint32 window) const;

    std::unique_ptr<X11Connection> m_conn;
    quint32 m_wmState = 0;
};
