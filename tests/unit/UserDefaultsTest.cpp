// The Foundation semantics of the user defaults that the settings rely on.
#include "platform/foundation/UserDefaults.h"

#include "support/TestHome.h"
#include "support/Wait.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class UserDefaultsTest : public ::testing::Test
{
protected:
    void TearDown() override { UserDefaults::setSystemPreferredLanguages(std::nullopt); }
    static UserDefaults& defaults() { return UserDefaults::standardUserDefaults(); }
    // A later start: the same file read again by a fresh instance.
    static void reload() { UserDefaults::resetStandardUserDefaults(); }

    TestHome home;
};

} // namespace

TEST_F(UserDefaultsTest, AbsentKeysReadAsNothing)
{
    for (int pass = 0; pass < 2; ++pass) {
        const QString key = QStringLiteral("K_IpLocation");
        EXPECT_FALSE(defaults().objectForKey(key).isValid());
        EXPECT_TRUE(defaults().stringForKey(key).isNull());
        EXPECT_FALSE(defaults().boolForKey(key));
        EXPECT_EQ(defaults().integerForKey(key), 0);
        EXPECT_EQ(defaults().doubleForKey(key), 0.0);
        EXPECT_TRUE(defaults().stringArrayForKey(key).isEmpty());
        // A key that was stored and removed again is absent as well.
        defaults().setObject(QStringLiteral("YES"), key);
        defaults().removeObjectForKey(key);
        defaults().setObject(QStringLiteral("x"), QStringLiteral("other"));
        defaults().setObject(QVariant(), QStringLiteral("other"));
        EXPECT_FALSE(defaults().objectForKey(QStringLiteral("other")).isValid());
        defaults().synchronize();
        reload();
    }
}

// Flags stored as text are read by the rules of NSString's boolValue, also after a
// reload from disk, where every value comes back as text.
TEST_F(UserDefaultsTest, FlagTextsAndBooleansSurviveAReload)
{
    struct Case
    {
        const char* key;
        QVariant value;
        bool flag;
    } cases[] = {
        {"textYES", QStringLiteral("YES"), true},
        {"textNO", QStringLiteral("NO"), false},
        {"textyes", QStringLiteral("yes"), true},
        {"textno", QStringLiteral("no"), false},
        {"textTrue", QStringLiteral("true"), true},
        {"textFalse", QStringLiteral("false"), false},
        {"text1", QStringLiteral("1"), true},
        {"text0", QStringLiteral("0"), false},
        {"textEmpty", QStringLiteral(""), false},
        {"textOther", QStringLiteral("maybe"), false},
        {"boolTrue", true, true},
        {"boolFalse", false, false},
        {"int7", 7, true},
        {"int0", 0, false},
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& c : cases) {
            if (pass == 0) {
                if (c.value.typeId() == QMetaType::Bool)
                    defaults().setBool(c.value.toBool(), QLatin1String(c.key));
                else
                    defaults().setObject(c.value, QLatin1String(c.key));
            }
            EXPECT_EQ(defaults().boolForKey(QLatin1String(c.key)), c.flag) << c.key << " pass " << pass;
            EXPECT_TRUE(defaults().objectForKey(QLatin1String(c.key)).isValid()) << c.key;
        }
        EXPECT_TRUE(defaults().synchronize());
        reload();
    }
}

// Texts come back from disk exactly as stored, whatever the file format would make
// of them.
TEST_F(UserDefaultsTest, TextsSurviveAReloadUnchanged)
{
    const QStringList texts = {
        QStringLiteral("普通话(中国)"),
        QStringLiteral("Tiếng Việt (Việt Nam)"),
        QStringLiteral("0"),
        QStringLiteral("18"),
        QStringLiteral("en_us"),
        QStringLiteral("a, b"),
        QStringLiteral("a,b,c"),
        QStringLiteral("key=value"),
        QStringLiteral("; not a comment"),
        QStringLiteral("# nor this"),
        QStringLiteral("  spaced  "),
        QStringLiteral("@at"),
        QStringLiteral("@Variant(x)"),
        QStringLiteral("line\nbreak"),
        QStringLiteral("back\\slash"),
        QStringLiteral("\"quoted\""),
        QStringLiteral("true"),
        QStringLiteral("[group]"),
        QStringLiteral(""),
        QStringLiteral("bgImage-1"),
        QStringLiteral("第一次已经初始化"),
    };
    for (int i = 0; i < texts.size(); ++i)
        defaults().setObject(texts[i], QStringLiteral("text%1").arg(i));
    defaults().setInteger(42, QStringLiteral("number"));
    defaults().setObject(QStringList{QStringLiteral("zh-Hant-TW"), QStringLiteral("en")},
                         QStringLiteral("AppleLanguages"));
    ASSERT_TRUE(defaults().synchronize());
    reload();
    for (int i = 0; i < texts.size(); ++i) {
        const QString key = QStringLiteral("text%1").arg(i);
        EXPECT_EQ(defaults().stringForKey(key), texts[i]) << qPrintable(key);
        EXPECT_FALSE(defaults().stringForKey(key).isNull()) << qPrintable(key);
    }
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("number")), 42);
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("number")), QStringLiteral("42"));
    EXPECT_EQ(defaults().stringArrayForKey(QStringLiteral("AppleLanguages")),
              (QStringList{QStringLiteral("zh-Hant-TW"), QStringLiteral("en")}));
}

// The file is written whole, and QSettings reads some texts as something else than they
// hold: an entry this process did not change is written back as it stood, byte for byte,
// whichever write it is (synchronize, the event loop's own, the one at the end), and
// means to a later reader what it meant before. An entry the process changes takes the
// new value.
TEST_F(UserDefaultsTest, EntriesThatWereNotChangedAreWrittenBackAsTheyStood)
{
    const QByteArray unreadable[] = {
        "translationTargetValue=@Variant(garbage)",
        "dictationValue=@DateTime(\\0\\x1)",
        "wordTargetTranslationString=\xff\xfe\xc3(text",
        "K_searchEngineString=@Engine(Baidu)",
        "ColorSettingBg=@Rect(1 2)",
        "continued=@Variant(first\\\nsecond)",
        "commented=@Variant(x) ; a comment",
    };
    const QByteArray readable[] = {
        "quoted=\"a, b; c = d\"",
        "list=one, two",
        "escaped=tab\\there\\nand a \\\"quote\\\"",
        "dictationString=普通话(中国)",
        "bytes=@ByteArray(raw)",
        "at=@@Variant(text)",
        "updateSwitchOn=true",
        "number=42",
        "empty=",
        "spaced = padded ",
        "nothing=@Invalid()",
    };
    QByteArray file = "[General]\n; kept or not, comments are no settings\n";
    for (const QByteArray& line : unreadable)
        file += line + '\n';
    for (const QByteArray& line : readable)
        file += line + '\n';
    file += "changedLater=@Variant(garbage)\n\n[group]\nnested=@Variant(garbage)\nplain=text\n";
    const QString path = defaults().filePath();
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();
    reload();

    // What a reader of the file made of it at first.
    QMap<QString, QVariant> meant;
    {
        const QString copy = home.home() + QStringLiteral("/first.conf");
        ASSERT_TRUE(QFile::copy(path, copy));
        QSettings first(copy, QSettings::IniFormat);
        for (const QString& key : first.allKeys())
            meant.insert(key, first.value(key));
    }
    EXPECT_FALSE(defaults().objectForKey(QStringLiteral("translationTargetValue")).isValid());
    EXPECT_TRUE(defaults().stringForKey(QStringLiteral("translationTargetValue")).isNull());

    const auto onDisk = [&] {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    const auto check = [&](const char* road, const QStringList& changed) {
        SCOPED_TRACE(road);
        const QByteArray now = onDisk();
        for (const QByteArray& line : unreadable)
            EXPECT_TRUE(now.contains('\n' + line + '\n')) << line.toStdString() << " in\n"
                                                          << now.toStdString();
        EXPECT_TRUE(now.contains("\n[group]\nnested=@Variant(garbage)\n")) << now.toStdString();
        const QString copy = home.home() + QStringLiteral("/now.conf");
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(path, copy));
        QSettings later(copy, QSettings::IniFormat);
        for (auto it = meant.constBegin(); it != meant.constEnd(); ++it) {
            if (changed.contains(it.key()))
                continue;
            EXPECT_EQ(later.value(it.key()), it.value()) << it.key().toStdString();
        }
    };

    defaults().setObject(QStringLiteral("one"), QStringLiteral("written1"));
    ASSERT_TRUE(defaults().synchronize());
    check("synchronize", {});
    EXPECT_TRUE(onDisk().contains("\nwritten1=one\n"));

    // The write the event loop makes after a change without synchronize.
    defaults().setObject(QStringLiteral("two"), QStringLiteral("written2"));
    ASSERT_TRUE(waitUntil([&] { return onDisk().contains("\nwritten2=two\n"); }));
    check("event loop", {});

    // A later start changes the unreadable entry it stores, and writes at its end.
    reload();
    defaults().setBool(false, QStringLiteral("changedLater"));
    defaults().setObject(QStringLiteral("three"), QStringLiteral("written3"));
    UserDefaults::resetStandardUserDefaults();
    check("at the end", {QStringLiteral("changedLater")});
    EXPECT_TRUE(onDisk().contains("\nchangedLater=false\n")) << onDisk().toStdString();
    EXPECT_TRUE(onDisk().contains("\nwritten3=three\n"));
    EXPECT_FALSE(defaults().boolForKey(QStringLiteral("changedLater")));
}

TEST_F(UserDefaultsTest, KeysAreCaseSensitive)
{
    defaults().setObject(QStringLiteral("upper"), QStringLiteral("K_IpLocation"));
    defaults().setObject(QStringLiteral("lower"), QStringLiteral("k_iplocation"));
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(defaults().stringForKey(QStringLiteral("K_IpLocation")), QStringLiteral("upper"));
        EXPECT_EQ(defaults().stringForKey(QStringLiteral("k_iplocation")), QStringLiteral("lower"));
        defaults().synchronize();
        reload();
    }
}

TEST_F(UserDefaultsTest, RemovePersistentDomainRemovesEveryKeyAlsoOnDisk)
{
    defaults().setObject(QStringLiteral("CN"), QStringLiteral("CountriesCode"));
    defaults().setBool(true, QStringLiteral("loSwitchOn"));
    defaults().setObject(QStringLiteral("ja"), QStringLiteral("LocalLanguageKey"));
    defaults().synchronize();
    defaults().setObject(QStringLiteral("unsynchronized"), QStringLiteral("pending"));
    defaults().removePersistentDomain();
    for (int pass = 0; pass < 2; ++pass) {
        for (const char* key : {"CountriesCode", "loSwitchOn", "LocalLanguageKey", "pending"})
            EXPECT_FALSE(defaults().objectForKey(QLatin1String(key)).isValid()) << key << " pass " << pass;
        reload();
    }
    // The defaults work as before afterwards.
    defaults().setObject(QStringLiteral("US"), QStringLiteral("CountriesCode"));
    defaults().synchronize();
    reload();
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("CountriesCode")), QStringLiteral("US"));
}

// "AppleLanguages" belongs to the system, not to the application's domain: it is
// answered from the session's languages and survives the removal of the domain.
TEST_F(UserDefaultsTest, PreferredLanguagesComeFromTheSystem)
{
    UserDefaults::setSystemPreferredLanguages(QStringList{QStringLiteral("vi-VN"), QStringLiteral("en-US")});
    EXPECT_EQ(defaults().stringArrayForKey(QStringLiteral("AppleLanguages")).value(0),
              QStringLiteral("vi-VN"));
    defaults().removePersistentDomain();
    EXPECT_EQ(defaults().stringArrayForKey(QStringLiteral("AppleLanguages")).value(0),
              QStringLiteral("vi-VN"));
}

TEST_F(UserDefaultsTest, FileIsPrivate)
{
    defaults().setObject(QStringLiteral("SN1"), QStringLiteral("MouseSerialNumber"));
    ASSERT_TRUE(defaults().synchronize());
    const QString path = defaults().filePath();
    EXPECT_TRUE(path.startsWith(home.config())) << qPrintable(path);
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Later writes of the file, also the one when the defaults are let go, keep the mode.
    defaults().setObject(QStringLiteral("SN2"), QStringLiteral("MouseSerialNumber"));
    reload();
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("MouseSerialNumber")), QStringLiteral("SN2"));
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// The iFlytek road stores "languagetype" and synchronizes at every key press: the same
// value again leaves the file alone, so no disk write delays the recording.
TEST_F(UserDefaultsTest, StoringTheValueAKeyHoldsWritesNothing)
{
    const QString key = QStringLiteral("languagetype");
    defaults().setObject(QStringLiteral("听写"), key);
    ASSERT_TRUE(defaults().synchronize());
    const QByteArray path = QFile::encodeName(defaults().filePath());
    struct stat before;
    ASSERT_EQ(::stat(path.constData(), &before), 0);
    for (int pass = 0; pass < 2; ++pass) {
        defaults().setObject(QStringLiteral("听写"), key);
        ASSERT_TRUE(defaults().synchronize());
        struct stat after;
        ASSERT_EQ(::stat(path.constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "pass " << pass;
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << "pass " << pass;
        EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec)
            << "pass " << pass << ": the mode was set again";
        reload();
    }
    defaults().setObject(QStringLiteral("翻译"), key);
    ASSERT_TRUE(defaults().synchronize());
    reload();
    EXPECT_EQ(defaults().stringForKey(key), QStringLiteral("翻译"));
}
