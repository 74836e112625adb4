#include "services/support/RQChangeLanguage.h"

#include "platform/foundation/LanguageBundle.h"
#include "platform/foundation/UserDefaults.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

const QString kLanguageKey = QStringLiteral("LocalLanguageKey");
const QStringList kCodes = {QStringLiteral("en"), QStringLiteral("zh-Hans"), QStringLiteral("zh-Hant"),
                            QStringLiteral("zh-HK"), QStringLiteral("ja")};

void setSystemLanguages(const QStringList& languages)
{
    UserDefaults::standardUserDefaults().setObject(languages, QStringLiteral("AppleLanguages"));
}

QString storedCodeOnDisk()
{
    QSettings file(UserDefaults::standardUserDefaults().filePath(), QSettings::IniFormat);
    return file.value(kLanguageKey).toString();
}

struct Derivation
{
    const char* preferred;
    const char* code;
};

const Derivation kDerivations[] = {
    {"en-GB", "en"},
    {"en", "en"},
    {"en-US", "en"},
    {"zh-Hans-CN", "zh-Hans"},
    {"zh-Hans", "zh-Hans"},
    {"zh-Hant-TW", "zh-Hant"},
    {"zh-Hant", "zh-Hant"},
    {"zh-HK", "zh-Hant"},
    {"zh-Hant-HK", "zh-Hant"},
    {"ja-JP", "ja"},
    {"ja", "ja"},
    {"fr-FR", "en"},
    {"zh-TW", "en"},
    {"zh-CN", "en"},
    {"zh", "en"},
    {"vi-VN", "en"},
    {"", "en"},
};

} // namespace

TEST(RQChangeLanguage, DerivesTheCodeFromThePreferredLanguage)
{
    for (const auto& d : kDerivations)
        EXPECT_EQ(RQChangeLanguage::languageCodeForPreferredLanguage(QString::fromUtf8(d.preferred)),
                  QString::fromUtf8(d.code))
            << d.preferred;
}

// The first start derives the code from the first preferred language only, stores
// it on disk at once and loads that language's bundle.
TEST(RQChangeLanguage, FirstStartStoresTheDerivedCodeAndLoadsItsBundle)
{
    for (const auto& d : kDerivations) {
        TestHome home;
        setSystemLanguages({QString::fromUtf8(d.preferred), QStringLiteral("ja-JP")});
        EXPECT_TRUE(RQChangeLanguage::userLanguage().isNull());
        EXPECT_EQ(RQChangeLanguage::bundle(), nullptr);
        RQChangeLanguage::initUserLanguage();
        EXPECT_EQ(RQChangeLanguage::userLanguage(), QString::fromUtf8(d.code)) << d.preferred;
        EXPECT_EQ(storedCodeOnDisk(), QString::fromUtf8(d.code)) << d.preferred;
        ASSERT_NE(RQChangeLanguage::bundle(), nullptr) << d.preferred;
        EXPECT_EQ(RQChangeLanguage::bundle()->languageCode(), QString::fromUtf8(d.code));
    }
}

TEST(RQChangeLanguage, NoPreferredLanguageGivesEnglish)
{
    TestHome home;
    setSystemLanguages({});
    RQChangeLanguage::initUserLanguage();
    EXPECT_EQ(RQChangeLanguage::userLanguage(), QStringLiteral("en"));
}

TEST(RQChangeLanguage, StoredCodeIsNeverReplacedByTheSystemLanguage)
{
    TestHome home;
    setSystemLanguages({QStringLiteral("ja-JP")});
    RQChangeLanguage::initUserLanguage();
    RQChangeLanguage::setUserLanguage(QStringLiteral("zh-HK"));
    for (const char* system : {"en-GB", "zh-Hans-CN", "ja-JP"}) {
        setSystemLanguages({QString::fromUtf8(system)});
        // As at a later start: a fresh process reads the stored code from disk.
        UserDefaults::resetStandardUserDefaults();
        RQChangeLanguage::reset();
        setSystemLanguages({QString::fromUtf8(system)});
        RQChangeLanguage::initUserLanguage();
        EXPECT_EQ(RQChangeLanguage::userLanguage(), QStringLiteral("zh-HK")) << system;
        ASSERT_NE(RQChangeLanguage::bundle(), nullptr);
        EXPECT_EQ(RQChangeLanguage::bundle()->languageCode(), QStringLiteral("zh-HK"));
    }
}

TEST(RQChangeLanguage, SetUserLanguageLoadsOnlyOnAChange)
{
    TestHome home;
    setSystemLanguages({QStringLiteral("en-US")});
    RQChangeLanguage::initUserLanguage();
    const auto english = RQChangeLanguage::bundle();
    ASSERT_NE(english, nullptr);

    RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
    EXPECT_EQ(RQChangeLanguage::bundle(), english) << "the same code reloaded the bundle";

    RQChangeLanguage::setUserLanguage(QStringLiteral("ja"));
    const auto japanese = RQChangeLanguage::bundle();
    ASSERT_NE(japanese, nullptr);
    EXPECT_NE(japanese, english);
    EXPECT_EQ(japanese->languageCode(), QStringLiteral("ja"));
    EXPECT_EQ(storedCodeOnDisk(), QStringLiteral("ja"));
    RQChangeLanguage::setUserLanguage(QStringLiteral("ja"));
    EXPECT_EQ(RQChangeLanguage::bundle(), japanese);
}

TEST(RQChangeLanguage, CodeWithoutFolderYieldsNoBundleAndNoTexts)
{
    TestHome home;
    setSystemLanguages({QStringLiteral("en-US")});
    RQChangeLanguage::initUserLanguage();
    ASSERT_FALSE(RQChangeLanguage::localizedString(QStringLiteral("networknolinkString")).isEmpty());
    for (const char* code : {"fr", "zh-TW", "../en", "en/../ja", ".", "EN"}) {
        RQChangeLanguage::setUserLanguage(QString::fromUtf8(code));
        EXPECT_EQ(RQChangeLanguage::userLanguage(), QString::fromUtf8(code));
        EXPECT_EQ(RQChangeLanguage::bundle(), nullptr) << code;
        EXPECT_TRUE(RQChangeLanguage::localizedString(QStringLiteral("networknolinkString")).isNull())
            << code;
        EXPECT_TRUE(RQChangeLanguage::localizedString(QStringLiteral("no_such_key")).isNull()) << code;
    }
    // A later start does not keep such a stored code: it takes the system's language.
    RQChangeLanguage::reset();
    RQChangeLanguage::initUserLanguage();
    EXPECT_EQ(RQChangeLanguage::userLanguage(), QStringLiteral("en"));
    ASSERT_NE(RQChangeLanguage::bundle(), nullptr);
}

// A stored code that is none of the five counts as none at a start: the code is derived
// from the system's language, stored on disk, and its texts are there.
TEST(RQChangeLanguage, AStartReplacesAStoredCodeWithoutTexts)
{
    for (const char* stored : {"42", "fr", "EN", "zh-TW", "../en", " ja", "zh-Hans-CN"}) {
        TestHome home;
        UserDefaults::standardUserDefaults().setObject(QString::fromUtf8(stored), kLanguageKey);
        setSystemLanguages({QStringLiteral("ja-JP")});
        RQChangeLanguage::initUserLanguage();
        EXPECT_EQ(RQChangeLanguage::userLanguage(), QStringLiteral("ja")) << stored;
        EXPECT_EQ(storedCodeOnDisk(), QStringLiteral("ja")) << stored;
        ASSERT_NE(RQChangeLanguage::bundle(), nullptr) << stored;
        EXPECT_EQ(RQChangeLanguage::localizedString(QStringLiteral("other_app_version_sure")),
                  LanguageBundle::bundleForLanguage(QStringLiteral("ja"))
                      ->localizedStringForKey(QStringLiteral("other_app_version_sure"), QString(),
                                              QStringLiteral("InfoPlist")))
            << stored;
    }
    // Each of the five is kept.
    for (const QString& code : kCodes) {
        TestHome home;
        UserDefaults::standardUserDefaults().setObject(code, kLanguageKey);
        setSystemLanguages({QStringLiteral("ja-JP")});
        RQChangeLanguage::initUserLanguage();
        EXPECT_EQ(RQChangeLanguage::userLanguage(), code);
        ASSERT_NE(RQChangeLanguage::bundle(), nullptr) << qPrintable(code);
        EXPECT_EQ(RQChangeLanguage::bundle()->languageCode(), code);
    }
}

TEST(RQChangeLanguage, LooksUpTextsOfTheCurrentLanguage)
{
    TestHome home;
    setSystemLanguages({QStringLiteral("zh-Hans-CN")});
    RQChangeLanguage::initUserLanguage();
    const QString chinese = RQChangeLanguage::localizedString(QStringLiteral("other_app_version_sure"));
    EXPECT_EQ(chinese, QStringLiteral("确定"));
    RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
    EXPECT_EQ(RQChangeLanguage::localizedString(QStringLiteral("other_app_version_sure")),
              QStringLiteral("OK"));
    // A key that the table lacks gives the key itself.
    EXPECT_EQ(RQChangeLanguage::localizedString(QStringLiteral("missing_TitleString")),
              QStringLiteral("missing_TitleString"));
    const auto bundle = RQChangeLanguage::bundle();
    EXPECT_EQ(bundle->localizedStringForKey(QStringLiteral("missing"), QStringLiteral("fallback"),
                                            QStringLiteral("InfoPlist")),
              QStringLiteral("fallback"));
    // A table that does not exist behaves like a table without the key.
    EXPECT_EQ(bundle->localizedStringForKey(QStringLiteral("other_app_version_sure"), QString(),
                                            QStringLiteral("Localizable")),
              QStringLiteral("other_app_version_sure"));
}

// The strings tables shipped with the application: one folder per code that can be
// stored, each table well formed, and every key of the English table present with
// a text in every other table.
TEST(StringsTables, EveryLanguageHasEveryKey)
{
    const auto english = LanguageBundle::bundleForLanguage(QStringLiteral("en"));
    ASSERT_NE(english, nullptr);
    const QStringList keys = english->keys(QStringLiteral("InfoPlist"));
    ASSERT_FALSE(keys.isEmpty());
    for (const QString& code : kCodes) {
        QFile file(LanguageBundle::resourceRoot() + u'/' + code + QStringLiteral(".lproj/InfoPlist.strings"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(code);
        QHash<QString, QString> entries;
        QString error;
        EXPECT_TRUE(LanguageBundle::parseStrings(QString::fromUtf8(file.readAll()), &entries, &error))
            << qPrintable(code) << ": " << qPrintable(error);
        for (const QString& key : keys) {
            EXPECT_TRUE(entries.contains(key)) << qPrintable(code) << " lacks " << qPrintable(key);
            EXPECT_FALSE(entries.value(key).trimmed().isEmpty())
                << qPrintable(code) << " " << qPrintable(key);
        }
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            EXPECT_TRUE(keys.contains(it.key()))
                << qPrintable(code) << " has " << qPrintable(it.key()) << " that the English table lacks";
    }
    const QStringList folders =
        QDir(LanguageBundle::resourceRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& folder : folders)
        EXPECT_TRUE(kCodes.contains(folder.chopped(6))) << "unexpected folder " << qPrintable(folder);
}

TEST(StringsParser, ReadsEscapesAndComments)
{
    const QString text = QStringLiteral("/* block\n comment with \"quotes\" = ; */\n"
                                        "// line comment \"x\" = \"y\";\n"
                                        "\"plain\" = \"text\";\n"
                                        "  \"spaced\"\t=\n \"a b\"  ;  // trailing\n"
                                        "\"escapes\" = \"q\\\" b\\\\ n\\n t\\t r\\r\";\n"
                                        "\"unicode\" = \"\\U00e9\\u4e2d\";\n"
                                        "\"pair\" = \"\\UD83D\\UDE00\";\n"
                                        "\"中文键\" = \"中文值\";\n"
                                        "\"empty\" = \"\";\n"
                                        "\"dup\" = \"first\"; \"dup\" = \"second\";\n"
                                        "\"semicolon; inside\" = \"a = b;\";");
    QHash<QString, QString> out;
    QString error;
    ASSERT_TRUE(LanguageBundle::parseStrings(text, &out, &error)) << qPrintable(error);
    const QHash<QString, QString> expected = {
        {QStringLiteral("plain"), QStringLiteral("text")},
        {QStringLiteral("spaced"), QStringLiteral("a b")},
        {QStringLiteral("escapes"), QStringLiteral("q\" b\\ n\n t\t r\r")},
        {QStringLiteral("unicode"), QStringLiteral("é中")},
        {QStringLiteral("pair"), QStringLiteral("\U0001F600")},
        {QStringLiteral("中文键"), QStringLiteral("中文值")},
        {QStringLiteral("empty"), QString()},
        {QStringLiteral("dup"), QStringLiteral("second")},
        {QStringLiteral("semicolon; inside"), QStringLiteral("a = b;")},
    };
    EXPECT_EQ(out, expected);
    QHash<QString, QString> none;
    EXPECT_TRUE(LanguageBundle::parseStrings(QStringLiteral("  /* only a comment */ \n"), &none));
    EXPECT_TRUE(none.isEmpty());
}

TEST(StringsParser, ReportsSyntaxErrorsWithTheLine)
{
    struct Case
    {
        const char* text;
        int line;
        const char* what;
    } cases[] = {
        {"\"a\" = \"b\"\n\"c\" = \"d\";", 2, "expected ';'"},
        {"\"a\" \"b\";", 1, "expected '='"},
        {"\"a\" = b;", 1, "expected a quoted text"},
        {"a = \"b\";", 1, "expected a quoted key"},
        {"\"a\" = \"b\";\n\n\"c\" = \"unterminated;\n", 3, "unterminated quoted text"},
        {"\"a\" = \"b\";\n\"never closed = \"x\";", 2, "expected '='"},
        {"\"a\" = \"b\";\n\"c\" = \"\\u 12x\";", 2, "expected a quoted text"},
        {"\"a\" = \"b\";\n/* never closed", 2, "unterminated comment"},
        {"\"a\" = \"\\u12\";", 1, "expected a quoted text"},
        {"\"a\" = \"b\";;", 1, "expected a quoted key"},
    };
    for (const auto& c : cases) {
        QHash<QString, QString> out;
        QString error;
        EXPECT_FALSE(LanguageBundle::parseStrings(QString::fromUtf8(c.text), &out, &error)) << c.text;
        EXPECT_TRUE(error.startsWith(QStringLiteral("line %1:").arg(c.line)))
            << c.text << " -> " << qPrintable(error);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.what))) << c.text << " -> " << qPrintable(error);
        // Entries before the error are kept.
        if (QByteArray(c.text).startsWith("\"a\" = \"b\";")) {
            EXPECT_EQ(out.value(QStringLiteral("a")), QStringLiteral("b")) << c.text;
        }
    }
}
