#pragma once

#include "platform/KeySynthesizer.h"

#include <QTimer>

#include <memory>
#include <vector>

#include <xcb/xcb.h>

class QSocketNotifier;
class X11Connection;
class XkbKeyboard;
class X11PasteWindow;

// Keystrokes through XTest, planned on the server's XKB keymap and state: the key of the
// letter in the active layout, the Control and Shift keys the keymap has (either side),
// in an order that a copy of the state proves clean, so that no layout option (Control
// and Shift switching the layout, say) turns the chord into something else or leaves the
// layout switched; where no such press is clean, the modifiers are latched for the key.
// Where no key of the active layout carries the letter, a spare key code is bound to it
// until the paste is over (or, for other shortcuts, a while after).
// A paste goes to the window the user was in when the feature key went down: when a
// window manager has given the focus to one of this application's windows meanwhile (to a
// pop-up as it came, though they ask for none, or to another as it went), the focus goes
// back to that window first.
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
    void rememberFocus() override;

private:
    bool open();
    // The focused window a paste goes to, after giving the focus back to the remembered
    // window where one of this application's pop-ups has it.
    X11PasteWindow pasteTarget();
    // A window of this process.
    bool isOwn(xcb_window_t window) const;
    // A top-level of this process that asks for no focus (WM_HINTS input False).
    bool isOwnPopup(xcb_window_t window) const;
    bool isViewable(xcb_window_t window) const;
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
    // The window that had the focus when a feature key last went down (not a pop-up of ours).
    xcb_window_t m_remembered = 0;
    // The resource ids of this process's own windows (Qt's connection); mask 0 when unknown.
    quint32 m_ownBase = 0;
    quint32 m_ownMask = 0;
};
