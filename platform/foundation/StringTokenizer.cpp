/*
 * Guesses a text's language from CLD2's summary language, adjusted by counts of Han, kana and
 * Hangul characters. A Japanese verdict without any kana becomes "zh-Hans", and when CLD2 finds
 * nothing the script counts decide. Chinese is given as "zh-Hans" or "zh-Hant", and any other
 * detected language as CLD2's own code.
 */
#include "platform/foundation/StringTokenizer.h"

#include <QByteArray>
#include <QChar>
#include <QList>

#include <cstdio>

#include <cld2/public/compact_lang_det.h>

namespace {

struct ScriptCounts
{
    int han = 0;
    int kana = 0;
    int hangul = 0;
};

ScriptCounts countScripts(const QString& text)
{
    ScriptCounts counts;
    // Decoding to UCS-4 counts a character outside the BMP once rather than as two surrogates.
    for (const char32_t c : text.toUcs4()) {
        switch (QChar::script(c)) {
        case QChar::Script_Han:
            ++counts.han;
            break;
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
            ++counts.kana;
            break;
        case QChar::Script_Hangul:
            ++counts.hangul;
            break;
        default:
            break;
        }
    }
    return counts;
}

CLD2::Language detect(const QByteArray& utf8)
{
    CLD2::Language language3[3];
    int percent3[3];
    double scores3[3];
    int textBytes = 0;
    bool reliable = false;
    int validPrefix = 0;
    // Only the returned summary language is used; the top-three arrays, reliability flag and byte
    // counts are filled but not read.
    return CLD2::ExtDetectLanguageSummaryCheckUTF8(utf8.constData(), int(utf8.size()), true, nullptr, 0,
                                                   language3, percent3, scores3, nullptr, &textBytes,
                                                   &reliable, &validPrefix);
}

} // namespace

QString StringTokenizer::copyBestStringLanguage(const QString& text)
{
    if (text.isEmpty())
        return QString();
    const ScriptCounts scripts = countScripts(text);
    const CLD2::Language language = detect(text.toUtf8());
    switch (language) {
    case CLD2::CHINESE:
        return QStringLiteral("zh-Hans");
    case CLD2::CHINESE_T:
        return QStringLiteral("zh-Hant");
    case CLD2::JAPANESE:
        // Kanji without a single kana is Chinese far more often than Japanese.
        if (scripts.kana == 0 && scripts.han > 0)
            return QStringLiteral("zh-Hans");
        return QStringLiteral("ja");
    case CLD2::UNKNOWN_LANGUAGE:
    case CLD2::TG_UNKNOWN_LANGUAGE:
        if (scripts.kana > 0)
            return QStringLiteral("ja");
        // Hangul wins ties with Han: two Hangul and two Han characters give "ko".
        if (scripts.hangul > 0 && scripts.hangul >= scripts.han)
            return QStringLiteral("ko");
        if (scripts.han > 0)
            return QStringLiteral("zh-Hans");
        return QString();
    default:
        break;
    }
    // Languages without a case above pass through as CLD2's language code, such as "en".
    return QString::fromLatin1(CLD2::LanguageCode(language));
}
