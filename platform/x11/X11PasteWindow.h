#pragma once

#include <QByteArray>

#include <xcb/xcb.h>

class X11Connection;

// The client window that holds the keyboard focus, as a paste sees it: which window
// gets the keys, what program it belongs to (WM_CLASS) and whether it is a dialog, and
// so which keystroke pastes the clipboard there.
class X11PasteWindow
{
public:
    enum class Chord {
        ControlV,
        ControlShiftV, // a terminal emulator's terminal window (Control-V goes to its program)
        ControlY,      // Emacs, where Control-V scrolls and Control-Y yanks the clipboard
    };

    // The focus window, or the client window above it (the focus may be a child of the
    // client), else the client below it (the focus may be a window manager's frame); for
    // a PointerRoot focus the window under the pointer. window is 0 when there is none.
    static X11PasteWindow focused(const X11Connection& conn);

    // The keystroke that pastes in a window of WM_CLASS `instance` and `className` (case
    // does not matter); `dialog` for a transient or dialog window.
    static Chord chordFor(const QByteArray& instance, const QByteArray& className, bool dialog);

    xcb_window_t window = 0;
    QByteArray instance;
    QByteArray className;
    bool dialog = false;

    Chord chord() const { return chordFor(instance, className, dialog); }
};
