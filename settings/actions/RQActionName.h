#pragma once

#include <QString>

// How the names of user actions are compared. The assistant tells names apart only by
// their letters, marks and digits, compared in their compatibility composed form (NFKC)
// and case folded, so the actions page refuses a new name that the assistant could not
// tell from a stored one: such an action could never open.
class RQActionName
{
public:
    // The normal form of a name: its letters, marks and digits of any script, in NFKC and
    // case folded ("Ｅｘａｍｐｌｅ" is "example", "Cafe" with a combining accent is "café").
    // A null or empty text gives a null text; a text of other characters only gives the
    // empty text.
    static QString deleteCharacters(const QString& text);
    // True when the assistant, asked for `wanted`, takes the action named `name`: both
    // have the same normal form, and it is not empty.
    static bool matches(const QString& name, const QString& wanted);
    // A name as it is added: control characters (tabs, line breaks) removed wherever they
    // are; blanks (Unicode blanks too) and the trim characters removed at both ends,
    // never inside.
    static QString trimmed(const QString& text);
};
