#pragma once

#include "platform/KeySynthesizer.h"

#include <QTimer>

#include <memory>
#include <vector>

#include <xcb/xcb.h>

class QSocketNotifier;
class X11Connection;
class XkbKeyboard;

// Keystrokes through XTest, planned on the server's XKB keymap and state: the key of the
// letter in the active layout, the Control and Shift keys the keymap has (either side),
// in an order that a copy of the state proves clean, so that no layout option (Control
// and Shift switching the layout, say) turns the chord into something else or leaves the
// layout switched; where no such press is clean, the modifiers are latched for the key.
// Where no key of the active layout carries the letter, a spare key code is bound to it
// until the paste is over (or, for other shortcuts, a while after).
// A paste goes to the window that holds the keyboard focus: the floating windows of a run
// are never focused, so that is the window the user was in. Nothing here holds the X server
// (no grab): another client's request never waits on this process.
class XTestKeySynthesizer : public KeySynthesizer
{
    Q_OBJECT
public:
    explicit XTestKeySynthesizer(QObject* parent = nullptr);
    ~XTestKeySynthesizer() override;

    bool postControlShortcut(QChar key) override;
    quint64 pasteWindow() override;
    bool modifiersHeld() override;
    bool postPaste(bool releaseHeld = false) override;
    void pasteDone() override;

private:
    bool open();
    // Takes in the events that wait on the connection (the keyboard's among them); true
    // when the server refused a request since the last time.
    bool pump();
    // Control (and Shift) + `key`, with `release` modifier keys let go around it.
    bool post(QChar key, bool shift, bool releaseHeld);
    xcb_keycode_t bindSpare(xcb_keysym_t keysym);
    void restoreSpare();
    // The keys held now whose press sets a modifier that would change the chord.
    std::vector<xcb_keycode_t> heldModifierKeys();

    std::unique_ptr<X11Connection> m_conn;
    std::unique_ptr<XkbKeyboard> m_keyboard;
    std::unique_ptr<QSocketNotifier> m_notifier;
    uint16_t m_held = 0;
    // A spare key code bound for a chord; given back when the paste is over, or a while
    // after a shortcut that is not a paste.
    xcb_keycode_t m_spare = 0;
    xcb_keysym_t m_spareKeysym = 0;
    QTimer m_restore;
};
