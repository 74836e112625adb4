#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// The keyboard layouts and the lock and latch state of the X server of $DISPLAY, set as a
// user does (setxkbmap, the group switch, Caps Lock and Num Lock, StickyKeys), or a keymap
// of a test's own loaded. Only for a private server.
class KeyboardLayout
{
public:
    // Loads the layouts ("ru,us") with the variants (",dvorak") and the layout options
    // ("grp:ctrl_shift_toggle,ctrl:swapcaps"; none besides them); false when setxkbmap fails.
    static bool set(const QString& layouts, const QString& variant = {}, const QString& options = {});
    // Locks the group `group` (0 the first layout); false when the server refuses.
    static bool lockGroup(int group);
    // Locks exactly the modifiers `mods` (XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, ...).
    static bool lockMods(quint8 mods);
    // Latches exactly the modifiers `mods` for the next key, as a latching key does; every
    // other latch is let go.
    static bool latchMods(quint8 mods);
    // Latches the layout `group` further on for the next key (the server adds it to the
    // layout latched already).
    static bool latchGroup(int group);
    // Turns StickyKeys on (a tap of a modifier key latches the modifier, a second tap
    // locks it) or off (which lets go of every latch and lock), as a desktop does through
    // the server's XKB controls, AccessXKeys along with it. With `twoKeysTurnItOff`, two
    // keys pressed together turn it off (`xkbset sticky twokey`).
    static bool setStickyKeys(bool on, bool twoKeysTurnItOff = false);
    // Loads the keymap `keymap` (xkbcomp's source form of a whole keymap); false when
    // xkbcomp fails.
    static bool load(const QByteArray& keymap);

    struct State
    {
        int group = -1;
        quint8 lockedMods = 0;
        quint8 latchedMods = 0;
        qint16 latchedGroup = 0;
        // Whether StickyKeys is on, and its options (XKB's AccessX option bits).
        bool stickyKeys = false;
        quint16 stickyKeysOptions = 0;
        bool operator==(const State&) const = default;
    };
    // The active group, the locked and latched modifiers, the latched group and
    // StickyKeys; group -1 when they cannot be read.
    static State state();

    // The key codes that carry the X keysym `keysym` at any level of any group of the core
    // keyboard map.
    static QList<quint8> keycodesCarrying(quint32 keysym);

    // Puts the keyboard back as tests expect it when it goes, however a test ended: the
    // layout "us", StickyKeys off, nothing latched or locked.
    struct Reset
    {
        Reset() = default;
        Reset(const Reset&) = delete;
        Reset& operator=(const Reset&) = delete;
        ~Reset();
    };
};
