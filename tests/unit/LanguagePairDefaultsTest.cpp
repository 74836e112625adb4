// The language pairs that the system writes without the user: the first-run
// defaults, the reset on a change of the interface language and the reset on a
// change of the caller's country, through the operations that run them.
#include "app/AppDelegate.h"
#include "app/RQVexoMainViewController.h"
#include "platform/Platform.h"
#include "platform/foundation/UserDefaults.h"
#include "services/support/RQChangeLanguage.h"
#include "settings/RQLanguagePairDefaults.h"
#include "support/TestHome.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace {

// The exact text a first run stores under k_firstUse. Any other text, even this one with a
// trailing blank, counts as a foreign marker.
const QString kMarker = QStringLiteral("第一次已经初始化");

struct Row
{
    // UTF-8 literals, so a table row can be written as plain text in the cases.
    const char* cells[8]; // display / value of dictation, voice target, word source, word target
};

// Groups the eight cells into four display and value pairs, in the order dictation, voice target,
// word source, word target.
RQLanguagePairRow toPairs(const Row& r)
{
    auto s = [&](int i) { return QString::fromUtf8(r.cells[i]); };
    return {{s(0), s(1)}, {s(2), s(3)}, {s(4), s(5)}, {s(6), s(7)}};
}

// Flattens a row into one string, so a mismatch prints all eight cells at once.
std::string describe(const RQLanguagePairRow& r)
{
    return QStringList{r.dictation.display,       r.dictation.value,    r.translationTarget.display,
                       r.translationTarget.value, r.wordSource.display, r.wordSource.value,
                       r.wordTarget.display,      r.wordTarget.value}
        .join(QStringLiteral(" | "))
        .toStdString();
}

// The defaults keys of the eight cells, in Row order. Two of the value keys carry a k_ prefix that
// the others lack.
const char* const kPairKeys[8] = {
    "dictationString",
    "dictationValue",
    "translationTargetString",
    "translationTargetValue",
    "wordOriginalTranslationString",
    "k_wordOriginalTranslationValue",
    "wordTargetTranslationString",
    "k_wordTargetTranslationValue",
};

// The pairs as a later start reads them back from the defaults file.
RQLanguagePairRow rowOnDisk()
{
    // Reads the INI file directly instead of the in-memory defaults. A value stored but not yet
    // synchronized is therefore not seen here.
    QSettings file(UserDefaults::standardUserDefaults().filePath(), QSettings::IniFormat);
    QString v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = file.value(QLatin1String(kPairKeys[i])).toString();
    return {{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, {v[6], v[7]}};
}

// Expected first-run rows by system language. The value cells are compared as the stored text, and
// display names differ by interface language even where the value is the same.
const Row kChinese1 = {
    {"普通话(中国)", "zh_cn", "英语(美国)", "3", "中文简体(中国)", "0", "英语(美国)", "3"}};
const Row kVietnamese1 = {
    {"Tiếng Việt (Việt Nam)", "64", "English(US)", "3", "Tiếng Việt (Việt Nam)", "64", "English(US)", "3"}};
const Row kIndonesian1 = {{"BahasaIndonesia(Indonesia)", "27", "英语", "3", "BahasaIndonesia(Indonesia)",
                           "27", "English(US)", "3"}};
const Row kJapanese = {{"日本語", "18", "英語(アメリカ)", "3", "日本語", "18", "英語(アメリカ)", "3"}};
const Row kEnglish1 = {{"English(US)", "en_us", "English(US)", "3", "English(US)", "3", "English(US)", "3"}};

// Each test has its own TestHome. A loop case that needs a first run of its own makes a fresh home
// inside the loop.
class LanguagePairDefaults : public ::testing::Test
{
protected:
    // Clears the overridden system languages so that later tests see the real list.
    void TearDown() override { UserDefaults::setSystemPreferredLanguages(std::nullopt); }

    // A start of the application as far as the first-run step.
    void startWithSystemLanguages(const QStringList& languages)
    {
        // The override is set before the delegate is built, because initBaseData reads it.
        UserDefaults::setSystemPreferredLanguages(languages);
        auto platform = Platform::createFake();
        AppDelegate delegate(*platform);
        // initBaseData is the first-run step. The fake platform and the delegate are discarded
        // when this function returns.
        delegate.initBaseData();
    }
    // What the next process sees: the defaults read again from disk.
    static void restart()
    {
        // Drops the cached defaults and the language state, so the next read comes from disk as a
        // new process would see it.
        UserDefaults::resetStandardUserDefaults();
        RQChangeLanguage::reset();
    }
    static UserDefaults& defaults() { return UserDefaults::standardUserDefaults(); }

    TestHome home;
};

} // namespace

TEST_F(LanguagePairDefaults, FirstRunWritesTableOneBySystemLanguage)
{
    struct Case
    {
        QStringList system;
        Row row;
        const char* interfaceLanguage;
    } cases[] = {
        {{QStringLiteral("zh-Hans-CN")}, kChinese1, "zh-Hans"},
        {{QStringLiteral("zh-Hant-TW")}, kChinese1, "zh-Hant"}, // contains "zh-Hant"
        {{QStringLiteral("zh-Hans-HK")}, kChinese1, "zh-Hans"},
        {{QStringLiteral("zh-HK")}, kEnglish1, "zh-Hant"}, // no script part: the last row
        {{QStringLiteral("vi-VN")}, kVietnamese1, "en"},
        {{QStringLiteral("vi")}, kVietnamese1, "en"},
        {{QStringLiteral("id-ID")}, kIndonesian1, "en"},
        {{QStringLiteral("ja-JP")}, kJapanese, "ja"},
        {{QStringLiteral("en-US")}, kEnglish1, "en"},
        {{QStringLiteral("en-GB"), QStringLiteral("zh-Hans-CN")}, kEnglish1, "en"}, // entry 0 only
        {{QStringLiteral("fr-FR")}, kEnglish1, "en"},
        {{QStringLiteral("VI-VN")}, kEnglish1, "en"}, // the tests are case-sensitive
        {{}, kEnglish1, "en"},                        // no preferred language at all
    };
    // A fresh home per case makes every start a first run.
    for (const auto& c : cases) {
        TestHome fresh;
        const std::string name = c.system.join(u',').toStdString();
        startWithSystemLanguages(c.system);
        const RQLanguagePairRow expected = toPairs(c.row);
        // Checking both the in-memory row and the file shows that the first run synchronizes what
        // it writes.
        EXPECT_EQ(describe(RQLanguagePairDefaults::storedRow()), describe(expected)) << name;
        EXPECT_EQ(describe(rowOnDisk()), describe(expected)) << name;
        // The interface language is derived separately from the row. For "zh-HK" it is zh-Hant,
        // although the row is the English one.
        EXPECT_EQ(RQChangeLanguage::userLanguage(), QString::fromUtf8(c.interfaceLanguage)) << name;
    }
}

TEST_F(LanguagePairDefaults, FirstRunWritesTheSwitchesAndTheMarkerAndKeepsThemOnDisk)
{
    startWithSystemLanguages({QStringLiteral("en-US")});
    // The checks come after a restart, so the switches and the marker must have reached the file.
    restart();
    struct Switch
    {
        const char* key;
        bool on;
    } switches[] = {{"updateSwitchOn", true},
                    {"k_appListSwitchOn", true},
                    {"loSwitchOn", true},
                    {"transformWordSwitchOn", false},
                    {"k_symbolSwitchOn", false}};
    // isValid shows each switch is stored, so the false ones are written values and not merely
    // absent keys.
    for (const auto& s : switches) {
        EXPECT_TRUE(defaults().objectForKey(QLatin1String(s.key)).isValid()) << s.key;
        EXPECT_EQ(defaults().boolForKey(QLatin1String(s.key)), s.on) << s.key;
    }
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("k_firstUse")), kMarker);
    // LocalLanguageKey holds the derived interface language, "en" for en-US.
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("LocalLanguageKey")), QStringLiteral("en"));
    // Keys that the first run leaves unset.
    for (const char* key : {"K_searchEngineString", "K_languageEngineString", "CountriesCode", "K_IpLocation",
                            "MouseSerialNumber", "ColorSettingBg", "languagetype"})
        EXPECT_FALSE(defaults().objectForKey(QLatin1String(key)).isValid()) << key;
}

TEST_F(LanguagePairDefaults, FirstRunClearsTheWholeDomainAndDerivesTheLanguageAfresh)
{
    // Values stored before any first run. All of them must be cleared, and the language must come
    // from the system list, not from the stored "ja".
    defaults().setObject(QStringLiteral("ja"), QStringLiteral("LocalLanguageKey"));
    defaults().setObject(QStringLiteral("CN"), QStringLiteral("CountriesCode"));
    defaults().setObject(QStringLiteral("YES"), QStringLiteral("K_IpLocation"));
    defaults().setObject(QStringLiteral("SN123"), QStringLiteral("MouseSerialNumber"));
    defaults().setObject(QStringLiteral("bgImage-3"), QStringLiteral("ColorSettingBg"));
    defaults().synchronize();
    startWithSystemLanguages({QStringLiteral("zh-Hans-CN")});
    for (const char* key : {"CountriesCode", "K_IpLocation", "MouseSerialNumber", "ColorSettingBg"})
        EXPECT_FALSE(defaults().objectForKey(QLatin1String(key)).isValid()) << key;
    // The loaded localization bundle follows the derived language, not the one stored before.
    EXPECT_EQ(RQChangeLanguage::userLanguage(), QStringLiteral("zh-Hans"));
    ASSERT_NE(RQChangeLanguage::bundle(), nullptr);
    EXPECT_EQ(RQChangeLanguage::bundle()->languageCode(), QStringLiteral("zh-Hans"));
    // After the restart CountriesCode is still absent, so the clearing reached the disk as well.
    restart();
    EXPECT_FALSE(defaults().objectForKey(QStringLiteral("CountriesCode")).isValid());
    EXPECT_EQ(describe(RQLanguagePairDefaults::storedRow()), describe(toPairs(kChinese1)));
}

TEST_F(LanguagePairDefaults, LaterStartsKeepWhatTheUserChose)
{
    startWithSystemLanguages({QStringLiteral("en-US")});
    defaults().setObject(QStringLiteral("日本語"), QStringLiteral("dictationString"));
    defaults().setObject(QStringLiteral("18"), QStringLiteral("dictationValue"));
    defaults().setBool(true, QStringLiteral("transformWordSwitchOn"));
    defaults().setObject(QStringLiteral("US"), QStringLiteral("CountriesCode"));
    // Stores "zh-HK" directly. A later start must keep it even though the system list now says
    // Japanese.
    RQChangeLanguage::setUserLanguage(QStringLiteral("zh-HK"));
    defaults().synchronize();
    restart();
    // The system language changed meanwhile; the marker is there, so nothing is written.
    startWithSystemLanguages({QStringLiteral("ja-JP")});
    // The English first-run cells the user did not touch survive too, as translationTargetString
    // shows.
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("dictationValue")), QStringLiteral("18"));
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("translationTargetString")),
              QStringLiteral("English(US)"));
    EXPECT_TRUE(defaults().boolForKey(QStringLiteral("transformWordSwitchOn")));
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("CountriesCode")), QStringLiteral("US"));
    EXPECT_EQ(RQChangeLanguage::userLanguage(), QStringLiteral("zh-HK"));
}

// Any text other than the marker: that start clears the domain and writes no
// defaults and no marker; the next start clears it again and writes Table 1.
TEST_F(LanguagePairDefaults, ForeignMarkerClearsAndTheNextStartWritesTableOne)
{
    // The first is unrelated text, the second a prefix of the marker, the third empty and the
    // fourth the marker with a trailing blank. None matches exactly.
    for (const char* marker : {"yes", "第一次", "", "第一次已经初始化 "}) {
        TestHome fresh;
        defaults().setObject(QString::fromUtf8(marker), QStringLiteral("k_firstUse"));
        defaults().setObject(QStringLiteral("CN"), QStringLiteral("CountriesCode"));
        defaults().setObject(QStringLiteral("English(US)"), QStringLiteral("dictationString"));
        defaults().synchronize();

        // With a foreign marker this start only clears. Every key listed is absent afterwards,
        // k_firstUse included, yet the interface language is still derived from ja-JP.
        startWithSystemLanguages({QStringLiteral("ja-JP")});
        for (const char* key : {"k_firstUse", "CountriesCode", "dictationString", "dictationValue",
                                "updateSwitchOn", "loSwitchOn", "k_symbolSwitchOn"})
            EXPECT_FALSE(defaults().objectForKey(QLatin1String(key)).isValid()) << marker << " " << key;
        EXPECT_EQ(RQChangeLanguage::userLanguage(), QStringLiteral("ja")) << marker;

        // What the user chose in between is dropped by the next start.
        defaults().setObject(QStringLiteral("Chinese"), QStringLiteral("dictationString"));
        // Stores a user choice between the two starts. The full first run below overwrites it.
        defaults().synchronize();
        restart();
        // No marker is left now, so this start is a full first run. It writes the Japanese row,
        // the marker and the switches.
        startWithSystemLanguages({QStringLiteral("ja-JP")});
        EXPECT_EQ(describe(RQLanguagePairDefaults::storedRow()), describe(toPairs(kJapanese))) << marker;
        EXPECT_EQ(defaults().stringForKey(QStringLiteral("k_firstUse")), kMarker) << marker;
        EXPECT_TRUE(defaults().boolForKey(QStringLiteral("loSwitchOn"))) << marker;
    }
}

namespace {

// The three states of K_IpLocation: not stored, "NO" and "YES".
enum class Ip {
    Absent,
    No,
    Yes,
};

struct ResetCase
{
    Ip ip;
    const char* language;
    Row row;
};

// Absent removes the key, so the reset finds no stored answer at all.
void storeIpLocation(Ip ip)
{
    UserDefaults& d = UserDefaults::standardUserDefaults();
    if (ip == Ip::Absent)
        d.removeObjectForKey(QStringLiteral("K_IpLocation"));
    else
        d.setObject(ip == Ip::Yes ? QStringLiteral("YES") : QStringLiteral("NO"),
                    QStringLiteral("K_IpLocation"));
}

const char* ipName(Ip ip)
{
    return ip == Ip::Absent ? "absent" : ip == Ip::Yes ? "YES" : "NO";
}

} // namespace

TEST_F(LanguagePairDefaults, InterfaceLanguageResetWritesTableTwo)
{
    // For Chinese interface languages, the dictation value is "0" or "2" under NO and under
    // absent, but "zh_cn" under YES. Absent acts like NO throughout. ja keeps one row in every
    // state, and en and fr share the "other" row.
    const Row cnNo = {{"普通话(中国)", "0", "英语", "3", "中文简体(中国)", "0", "英语(US)", "3"}};
    const Row hkNo = {{"繁體(中國)", "2", "英語(美國)", "3", "繁體(中國)", "2", "英語(美國)", "3"}};
    const Row cnYes = {{"普通话(中国)", "zh_cn", "英语", "3", "中文简体(中国)", "0", "英语(美国)", "3"}};
    const Row hkYes = {{"普通話(中國)", "zh_cn", "英語(美國)", "3", "繁體(中國)", "2", "英語(美國)", "3"}};
    const Row other = {
        {"English(US)", "en_us", "Chinese(Simplified)", "0", "English(US)", "3", "Chinese(Simplified)", "0"}};
    const ResetCase cases[] = {
        {Ip::No, "zh-Hans", cnNo},   {Ip::No, "zh-Hant", cnNo},     {Ip::Absent, "zh-Hans", cnNo},
        {Ip::No, "zh-HK", hkNo},     {Ip::Absent, "zh-HK", hkNo},   {Ip::Yes, "zh-Hans", cnYes},
        {Ip::Yes, "zh-Hant", cnYes}, {Ip::Yes, "zh-HK", hkYes},     {Ip::No, "ja", kJapanese},
        {Ip::Yes, "ja", kJapanese},  {Ip::Absent, "ja", kJapanese}, {Ip::No, "en", other},
        {Ip::Yes, "en", other},      {Ip::Absent, "en", other},     {Ip::No, "fr", other},
    };
    // One controller serves every case, since each case stores its own row, answer and language
    // first.
    const std::unique_ptr<Platform> platform = Platform::createFake();
    RQVexoMainViewController controller(*platform);
    for (const auto& c : cases) {
        const std::string name = std::string(ipName(c.ip)) + " " + c.language;
        // Start from other pairs, so that every cell is seen written.
        RQLanguagePairDefaults::storeWithoutSynchronize(toPairs(kVietnamese1));
        storeIpLocation(c.ip);
        // The popover stores the new code before the change is announced.
        RQChangeLanguage::setUserLanguage(QString::fromUtf8(c.language));
        // Builds the row from the stored interface language and K_IpLocation. rowOnDisk shows the
        // row is synchronized, not only held in memory.
        controller.reloadBaseData();
        EXPECT_EQ(describe(RQLanguagePairDefaults::storedRow()), describe(toPairs(c.row))) << name;
        EXPECT_EQ(describe(rowOnDisk()), describe(toPairs(c.row))) << name;
    }
}

TEST_F(LanguagePairDefaults, CountryResetWritesTableThree)
{
    // For Chinese interfaces, YES turns the dictation value "0" into "zh_cn". For other languages
    // it turns "3" into "en_us", while the targets stay Japanese. ja keeps its one row whatever
    // the answer, and absent again acts like NO.
    const Row cnNo = {{"普通话(中国)", "0", "英语", "3", "中文简体(中国)", "0", "英语", "3"}};
    const Row hkNo = {{"普通話(中國)", "0", "英語", "3", "中文簡體(中國)", "0", "英語", "3"}};
    const Row otherNo = {{"English(US)", "3", "Japanese", "18", "English(US)", "3", "Japanese", "18"}};
    const Row cnYes = {{"普通话(中国)", "zh_cn", "英语", "3", "中文简体(中国)", "0", "英语", "3"}};
    const Row hkYes = {{"普通話(中國)", "zh_cn", "英語", "3", "中文簡體(中國)", "0", "英語", "3"}};
    const Row otherYes = {{"English(US)", "en_us", "Japanese", "18", "English(US)", "3", "Japanese", "18"}};
    const ResetCase cases[] = {
        {Ip::No, "zh-Hans", cnNo},  {Ip::No, "zh-Hant", cnNo},     {Ip::Absent, "zh-Hant", cnNo},
        {Ip::No, "zh-HK", hkNo},    {Ip::No, "en", otherNo},       {Ip::Absent, "en", otherNo},
        {Ip::No, "fr", otherNo},    {Ip::Yes, "zh-Hans", cnYes},   {Ip::Yes, "zh-Hant", cnYes},
        {Ip::Yes, "zh-HK", hkYes},  {Ip::Yes, "en", otherYes},     {Ip::No, "ja", kJapanese},
        {Ip::Yes, "ja", kJapanese}, {Ip::Absent, "ja", kJapanese},
    };
    auto platform = Platform::createFake();
    AppDelegate delegate(*platform);
    for (const auto& c : cases) {
        const std::string name = std::string(ipName(c.ip)) + " " + c.language;
        // Starting from the Indonesian row means each cell of the expected row is seen written.
        RQLanguagePairDefaults::storeWithoutSynchronize(toPairs(kIndonesian1));
        storeIpLocation(c.ip);
        RQChangeLanguage::setUserLanguage(QString::fromUtf8(c.language));
        // updateLanguage is the country reset, run with the interface language and K_IpLocation
        // stored just before.
        delegate.updateLanguage();
        EXPECT_EQ(describe(RQLanguagePairDefaults::storedRow()), describe(toPairs(c.row))) << name;
        EXPECT_EQ(describe(rowOnDisk()), describe(toPairs(c.row))) << name;
    }
}

// The first start on an English system with a country lookup that later answers:
// the country reset replaces the first-run pairs.
TEST_F(LanguagePairDefaults, CountryResetReplacesTheFirstRunPairs)
{
    startWithSystemLanguages({QStringLiteral("en-US")});
    // The en-US first run stored "en_us" as the dictation value.
    EXPECT_EQ(RQLanguagePairDefaults::storedRow().dictation.value, QStringLiteral("en_us"));
    defaults().setObject(QStringLiteral("NO"), QStringLiteral("K_IpLocation"));
    // A new platform and delegate are needed, because those used by startWithSystemLanguages were
    // discarded when it returned.
    auto platform = Platform::createFake();
    AppDelegate delegate(*platform);
    // Under NO the reset writes dictation value "3" and Japanese targets over the first-run pairs.
    delegate.updateLanguage();
    const RQLanguagePairRow row = RQLanguagePairDefaults::storedRow();
    EXPECT_EQ(row.dictation, (RQLanguagePair{QStringLiteral("English(US)"), QStringLiteral("3")}));
    EXPECT_EQ(row.translationTarget, (RQLanguagePair{QStringLiteral("Japanese"), QStringLiteral("18")}));
    EXPECT_EQ(row.wordTarget, (RQLanguagePair{QStringLiteral("Japanese"), QStringLiteral("18")}));
    // The switches and the marker of the first run stay.
    EXPECT_TRUE(defaults().boolForKey(QStringLiteral("updateSwitchOn")));
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("k_firstUse")), kMarker);
}
