#pragma once

#include <QtGlobal>

#include <memory>

class X11Connection;

// Another program's global shortcut: an X client of its own that holds a passive grab of
// one key combination on the root window (as desktop shortcut daemons do) and counts
// the presses it receives through it.
class X11ShortcutHolder
{
public:
    // `modifiers` is an X modifier mask (XCB_MOD_MASK_CONTROL, ...).
    X11ShortcutHolder(quint8 keycode, quint16 modifiers);
    ~X11ShortcutHolder();

    // The server granted the grab.
    bool isHeld() const { return m_held; }
    // Presses received so far.
    int presses();

private:
    std::unique_ptr<X11Connection> m_conn;
    quint8 m_keycode;
    quint16 m_modifiers;
    bool m_held = false;
    int m_presses = 0;
};
