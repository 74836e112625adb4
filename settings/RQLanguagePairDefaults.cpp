/*
 * Holds the default language rows as tables of literals and writes them to or reads them from the
 * user defaults under eight fixed keys. Three selectors each choose one row from a language code
 * and, for the resets, a location flag. The index i from 0 to 3 is used in three places: kKeys,
 * pairAt and the pairs array in storedRow. Each of them must keep the order dictation, translation
 * target, word source, word target, or values land under another pair's keys.
 */
#include "settings/RQLanguagePairDefaults.h"

#include "platform/foundation/FoundationText.h"
#include "platform/foundation/UserDefaults.h"

namespace {

RQLanguagePairRow row(const char* d1, const char* v1, const char* d2, const char* v2, const char* d3,
                      const char* v3, const char* d4, const char* v4)
{
    auto s = [](const char* t) { return QString::fromUtf8(t); };
    // The arguments fill the pairs in order: d1 and v1 are dictation, d2 and v2 the translation
    // target, d3 and v3 the word source, d4 and v4 the word target.
    return {{s(d1), s(v1)}, {s(d2), s(v2)}, {s(d3), s(v3)}, {s(d4), s(v4)}};
}

bool isSimplifiedOrTraditional(const QString& code)
{
    // Exact comparison, unlike firstRunRow, so "zh-Hans-CN" does not match here.
    return code == QLatin1String("zh-Hans") || code == QLatin1String("zh-Hant");
}

struct PairKeys
{
    const char* display;
    const char* value;
};

// These strings are the stored keys; renaming one makes storedRow read a key that earlier runs
// never wrote.
constexpr PairKeys kKeys[4] = {
    {"dictationString", "dictationValue"},
    {"translationTargetString", "translationTargetValue"},
    {"wordOriginalTranslationString", "k_wordOriginalTranslationValue"},
    {"wordTargetTranslationString", "k_wordTargetTranslationValue"},
};

const RQLanguagePair& pairAt(const RQLanguagePairRow& r, int i)
{
    switch (i) {
    case 0:
        return r.dictation;
    case 1:
        return r.translationTarget;
    case 2:
        return r.wordSource;
    // Index 3 and any other index out of range give the word target.
    default:
        return r.wordTarget;
    }
}

} // namespace

RQLanguagePairRow RQLanguagePairDefaults::firstRunRow(const QString& lang)
{
    using FT = FoundationText;
    // The tests run in this order and the first that holds wins; "en", or any code that matches
    // none, falls through to the English row.
    if (FT::containsString(lang, QStringLiteral("zh-Hans")) ||
        FT::containsString(lang, QStringLiteral("zh-Hant")))
        return row("普通话(中国)", "zh_cn", "英语(美国)", "3", "中文简体(中国)", "0", "英语(美国)", "3");
    if (FT::containsString(lang, QStringLiteral("vi")))
        return row("Tiếng Việt (Việt Nam)", "64", "English(US)", "3", "Tiếng Việt (Việt Nam)", "64",
                   "English(US)", "3");
    if (FT::containsString(lang, QStringLiteral("id")))
        return row("BahasaIndonesia(Indonesia)", "27", "英语", "3", "BahasaIndonesia(Indonesia)", "27",
                   "English(US)", "3");
    if (FT::containsString(lang, QStringLiteral("ja")))
        return row("日本語", "18", "英語(アメリカ)", "3", "日本語", "18", "英語(アメリカ)", "3");
    return row("English(US)", "en_us", "English(US)", "3", "English(US)", "3", "English(US)", "3");
}

RQLanguagePairRow RQLanguagePairDefaults::interfaceLanguageResetRow(bool ip, const QString& code)
{
    // Only the dictation value depends on the flag here: "zh_cn" with location, "0" without.
    // "zh-TW" matches nothing and gets the English row.
    if (isSimplifiedOrTraditional(code))
        return ip ? row("普通话(中国)", "zh_cn", "英语", "3", "中文简体(中国)", "0", "英语(美国)", "3")
                  : row("普通话(中国)", "0", "英语", "3", "中文简体(中国)", "0", "英语(US)", "3");
    if (code == QLatin1String("zh-HK"))
        return ip ? row("普通話(中國)", "zh_cn", "英語(美國)", "3", "繁體(中國)", "2", "英語(美國)", "3")
                  : row("繁體(中國)", "2", "英語(美國)", "3", "繁體(中國)", "2", "英語(美國)", "3");
    if (code == QLatin1String("ja"))
        return row("日本語", "18", "英語(アメリカ)", "3", "日本語", "18", "英語(アメリカ)", "3");
    return row("English(US)", "en_us", "Chinese(Simplified)", "0", "English(US)", "3", "Chinese(Simplified)",
               "0");
}

RQLanguagePairRow RQLanguagePairDefaults::countryResetRow(bool ip, const QString& code)
{
    // Japanese is tested first and gives the same row whatever the flag is; in the last row the
    // flag turns the dictation value from "3" into "en_us".
    if (code == QLatin1String("ja"))
        return row("日本語", "18", "英語(アメリカ)", "3", "日本語", "18", "英語(アメリカ)", "3");
    if (isSimplifiedOrTraditional(code))
        return ip ? row("普通话(中国)", "zh_cn", "英语", "3", "中文简体(中国)", "0", "英语", "3")
                  : row("普通话(中国)", "0", "英语", "3", "中文简体(中国)", "0", "英语", "3");
    if (code == QLatin1String("zh-HK"))
        return ip ? row("普通話(中國)", "zh_cn", "英語", "3", "中文簡體(中國)", "0", "英語", "3")
                  : row("普通話(中國)", "0", "英語", "3", "中文簡體(中國)", "0", "英語", "3");
    return ip ? row("English(US)", "en_us", "Japanese", "18", "English(US)", "3", "Japanese", "18")
              : row("English(US)", "3", "Japanese", "18", "English(US)", "3", "Japanese", "18");
}

void RQLanguagePairDefaults::storeWithoutSynchronize(const RQLanguagePairRow& r)
{
    UserDefaults& d = UserDefaults::standardUserDefaults();
    // Eight writes, the display and then the value of each pair, in kKeys order.
    for (int i = 0; i < 4; ++i) {
        d.setObject(pairAt(r, i).display, QLatin1String(kKeys[i].display));
        d.setObject(pairAt(r, i).value, QLatin1String(kKeys[i].value));
    }
}

void RQLanguagePairDefaults::storeSynchronizingEachPair(const RQLanguagePairRow& r)
{
    UserDefaults& d = UserDefaults::standardUserDefaults();
    // Five synchronize calls in all: one after each pair and one at the end.
    for (int i = 0; i < 4; ++i) {
        d.setObject(pairAt(r, i).display, QLatin1String(kKeys[i].display));
        d.setObject(pairAt(r, i).value, QLatin1String(kKeys[i].value));
        d.synchronize();
    }
    d.synchronize();
}

RQLanguagePairRow RQLanguagePairDefaults::storedRow()
{
    UserDefaults& d = UserDefaults::standardUserDefaults();
    RQLanguagePairRow r;
    // Filled in the same order as kKeys, so a row that was stored and read back can be compared
    // field by field with operator==.
    RQLanguagePair* pairs[4] = {&r.dictation, &r.translationTarget, &r.wordSource, &r.wordTarget};
    for (int i = 0; i < 4; ++i) {
        pairs[i]->display = d.stringForKey(QLatin1String(kKeys[i].display));
        pairs[i]->value = d.stringForKey(QLatin1String(kKeys[i].value));
    }
    return r;
}

QList<RQLanguagePairRow> RQLanguagePairDefaults::allRows()
{
    QList<RQLanguagePairRow> rows;
    // "en" stands for every system language that matches no test, since all of those get the same
    // last row.
    for (const char* system : {"zh-Hans", "zh-Hant", "vi", "id", "ja", "en"})
        rows << firstRunRow(QString::fromLatin1(system));
    // 6 first-run rows plus 2 flags × 4 codes × 2 resets gives 22 rows. Duplicates are kept; the
    // Japanese row alone appears five times.
    for (const bool ip : {false, true}) {
        for (const char* code : {"zh-Hans", "zh-HK", "ja", "en"}) {
            rows << interfaceLanguageResetRow(ip, QString::fromLatin1(code))
                 << countryResetRow(ip, QString::fromLatin1(code));
        }
    }
    return rows;
}
