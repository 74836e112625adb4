#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// The keyboard layouts and the lock state of the X server of $DISPLAY, set as a user
// does (setxkbmap, the group switch, Caps Lock and Num Lock). Only for a private server.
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

    struct State
    {
        int group = -1;
        quint8 lockedMods = 0;
        quint8 latchedMods = 0;
        bool operator==(const State&) const = default;
    };
    // The active group and the locked and latched modifiers; group -1 when they cannot be read.
    static State state();

    // The key codes that carry the X keysym `keysym` at any level of any group of the core
    // keyboard map.
    static QList<quint8> keycodesCarrying(quint32 keysym);
};
