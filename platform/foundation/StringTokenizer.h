#pragma once

#include <QString>

// The best guess of the language a text is written in, as a BCP 47 code ("en", "ja",
// "zh-Hans", "zh-Hant", ...), from CLD2 over the whole text. CLD2 needs some text to
// decide; for a few CJK characters it finds nothing, so there the script decides: kana
// is Japanese, Hangul Korean, Han ideographs alone Chinese. Han text without kana is
// taken for Chinese even where CLD2 says Japanese. A null text when nothing can be told
// (an empty text, a short word in Latin letters, digits or symbols only).
class StringTokenizer
{
public:
    static QString copyBestStringLanguage(const QString& text);
};
