/*
 * Builds a complete keymap in xkbcomp source form, handing out consecutive key codes from 9
 * upward. Each key gets one line in the keycodes section and one in the symbols section. The names
 * of the level-three, Control and Shift keys are kept so the modifier_map lines can list them. The
 * lists are then put into one xkb_keymap template and returned as UTF-8.
 */
#include "support/CrowdedKeymap.h"

#include <QString>
#include <QStringList>

QByteArray CrowdedKeymap::source()
{
    QStringList codes;
    QStringList symbols;
    QStringList controls;
    QStringList shifts;
    // Codes start at 9, just above the declared minimum of 8. The 1 + 1 + 80 + 70 + 70 = 222 keys
    // take codes 9 to 230, which is inside the maximum of 255.
    int code = 9;
    // Adds the key's two lines and moves to the next code. It returns the name, for example "<K9>"
    // for the first key, so callers can list it in a modifier map.
    auto key = [&](const QString& body) {
        const QString name = QStringLiteral("<K%1>").arg(code);
        codes << QStringLiteral("    %1 = %2;").arg(name).arg(code);
        symbols << QStringLiteral("    key %1 { %2 };").arg(name, body);
        ++code;
        return name;
    };
    // Code 9, the only member of Mod5, which is the modifier that reaches the third level of the
    // FOUR_LEVEL keys.
    const QString levelThree = key(QStringLiteral("[ ISO_Level3_Shift ]"));
    key(QStringLiteral("symbols[Group1] = [ v, V ], symbols[Group2] = [ Cyrillic_em, Cyrillic_EM ]"));
    // Codes 11 to 90.
    for (int i = 0; i < kLevelThreeKeys; ++i)
        key(QStringLiteral("type = \"FOUR_LEVEL\", [ x, X, v, V ]"));
    // Codes 91 to 160. With i below 35, the lower codes 91 to 125 type "c" and the rest are
    // Control_L. Pressed with Shift, each one reaches its second level, ISO_Next_Group.
    for (int i = 0; i < kControlKeys; ++i) {
        controls << key(i < kControlKeys / 2 ? QStringLiteral("[ c, ISO_Next_Group ]")
                                             : QStringLiteral("[ Control_L, ISO_Next_Group ]"));
    }
    // Codes 161 to 230, with "s" on 161 to 195. PC_CONTROL_LEVEL2 puts ISO_Next_Group on the level
    // reached with Control.
    for (int i = 0; i < kShiftKeys; ++i) {
        shifts << key(i < kShiftKeys / 2
                          ? QStringLiteral("type = \"PC_CONTROL_LEVEL2\", [ s, ISO_Next_Group ]")
                          : QStringLiteral("type = \"PC_CONTROL_LEVEL2\", [ Shift_L, ISO_Next_Group ]"));
    }
    // %1 and %2 are the per-key lines, %3 is the level-three key, and %4 and %5 are the
    // comma-separated Control and Shift keys.
    const QString text = QStringLiteral("xkb_keymap {\n"
                                        "  xkb_keycodes \"crowded\" {\n"
                                        "    minimum = 8;\n"
                                        "    maximum = 255;\n"
                                        "%1\n"
                                        "  };\n"
                                        "  xkb_types { include \"complete\" };\n"
                                        "  xkb_compat { include \"complete\" };\n"
                                        "  xkb_symbols \"crowded\" {\n"
                                        "    name[Group1] = \"crowded\";\n"
                                        "    name[Group2] = \"second\";\n"
                                        "%2\n"
                                        "    modifier_map Mod5 { %3 };\n"
                                        "    modifier_map Control { %4 };\n"
                                        "    modifier_map Shift { %5 };\n"
                                        "  };\n"
                                        "};\n")
                             .arg(codes.join(u'\n'), symbols.join(u'\n'), levelThree,
                                  controls.join(QStringLiteral(", ")), shifts.join(QStringLiteral(", ")));
    return text.toUtf8();
}
