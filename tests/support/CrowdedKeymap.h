#pragma once

#include <QByteArray>

// A whole keymap, in xkbcomp's source form, crowded as no real keyboard is: besides the
// key of "v" (two layouts), 80 keys carrying "v" on their third level, 70 keys setting
// Control and 70 setting Shift. Each of those switches the layout when pressed with the
// other modifier, as under grp:ctrl_shift_toggle, so that no pressed Control+Shift is
// clean; half of them, on the lower key codes, type a letter as well ("c" and "s").
class CrowdedKeymap
{
public:
    static constexpr int kLevelThreeKeys = 80;
    static constexpr int kControlKeys = 70;
    static constexpr int kShiftKeys = 70;

    static QByteArray source();
};
