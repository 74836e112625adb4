// The Foundation semantics of the user defaults that the settings rely on.
#include "platform/foundation/UserDefaults.h"

#include "support/LogCapture.h"
#include "support/TestHome.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include <grp.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray contentsOf(const QString& path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(bytes), bytes.size());
}

// What a plain QSettings with IniFormat reads from `bytes`, through a file of a name no
// settings object of this process has seen (QSettings keeps what it read of a file).
struct PlainReading
{
    QMap<QString, QVariant> settings;
    bool error = false;
};

PlainReading plainReading(const QString& dir, const QByteArray& bytes)
{
    static int serial = 0;
    const QString path = dir + QStringLiteral("/plain-%1.conf").arg(++serial);
    writeFile(path, bytes);
    PlainReading reading;
    QSettings plain(path, QSettings::IniFormat);
    for (const QString& key : plain.allKeys())
        reading.settings.insert(key, plain.value(key));
    reading.error = plain.status() != QSettings::NoError;
    return reading;
}

// A key that QSettings' value() can look up (it normalizes the key it is given).
bool reachable(const QString& key)
{
    return !key.isEmpty() && !key.startsWith(u'/') && !key.endsWith(u'/') &&
           !key.contains(QLatin1String("//"));
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    return a.metaType() == b.metaType() && (!a.isValid() || a == b);
}

std::string shown(const QByteArray& bytes)
{
    return bytes.toPercentEncoding(" =[]\"\\;,@()%").toStdString();
}

// The events of a folder's entry `name`, as inotify reports them.
class FolderEvents
{
public:
    FolderEvents(const QString& folder, QString name)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), m_name(std::move(name))
    {
        ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_ALL_EVENTS);
    }
    ~FolderEvents() { ::close(m_fd); }
    bool valid() const { return m_fd >= 0; }

    // The event masks reported for the entry since the last call, waiting up to
    // `timeoutMs` for the first one.
    QList<uint32_t> take(int timeoutMs = 0)
    {
        QList<uint32_t> masks;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return masks;
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return masks;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && QFile::decodeName(event->name) == m_name)
                    masks.append(event->mask);
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
    }

private:
    int m_fd;
    QString m_name;
};

int countOf(const QList<uint32_t>& masks, uint32_t mask)
{
    return int(std::count_if(masks.begin(), masks.end(), [mask](uint32_t m) { return (m & mask) != 0; }));
}

// Whether a user other than the owner may run the program at `path`: every folder on its
// way may be searched by others, and the file run by them.
bool openToOthers(const QString& path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !(info.st_mode & S_IXOTH))
        return false;
    for (QDir folder = QFileInfo(path).absoluteDir();; folder.cdUp()) {
        if (::stat(QFile::encodeName(folder.absolutePath()).constData(), &info) != 0 ||
            !(info.st_mode & S_IXOTH))
            return false;
        if (folder.isRoot())
            return true;
    }
}

// Runs the test `name` of this program again as nobody, in a child process; from a copy
// of the program when a folder on its way is closed to others.
void rerunAsNobody(const char* name)
{
    QString program = QCoreApplication::applicationFilePath();
    QTemporaryDir reachable(QDir::tempPath() + QStringLiteral("/vexo-as-user-XXXXXX"));
    if (!openToOthers(program)) {
        ASSERT_TRUE(reachable.isValid());
        const QString copy = reachable.path() + QStringLiteral("/") + QFileInfo(program).fileName();
        ASSERT_TRUE(QFile::copy(program, copy));
        QFile::setPermissions(reachable.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ReadOther | QFile::ExeOther);
        program = copy;
    }
    ASSERT_TRUE(openToOthers(program));
    QProcess child;
    child.setProgram(program);
    child.setArguments({QStringLiteral("--gtest_filter=") + QLatin1String(name)});
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setChildProcessModifier([] {
        constexpr uid_t kNobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(97);
    });
    child.start();
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // Every case ran in the child.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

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

// Each file of the table goes through a start that reads it and a write of two settings
// (one in a group of its own), and a plain QSettings reads what was written: every entry
// it read from the file means what it meant, also where a line of the file does not
// stand alone, a setting is named twice or an entry reads as something else, and both
// written settings are there. A file that is not read cleanly (QSettings reports a
// format error, a line is neither entry, group nor comment, a quote or escape runs into
// the end) is kept beside it first, byte for byte and private, with one log line that
// names both files; a clean file is not copied, nor is the written file at a later write.
TEST_F(UserDefaultsTest, WhatTheFileHeldStaysThroughAStartAndAWrite)
{
    QByteArray noise;
    QRandomGenerator generator(7);
    for (int i = 0; i < 512; ++i)
        noise += char(generator.bounded(256));
    const struct
    {
        const char* name;
        QByteArray file;
        bool copied;
    } cases[] = {
        {"no INI text",
         "this is not an ini file\n[General\nLocalLanguageKey=\"ja\nColorSettingBg=bgImage-3\n", true},
        {"random bytes", noise, true},
        {"an escape at the end", "[General]\nb=1\na=abc\\", true},
        {"an open quote", "a=\"abc", true},
        {"an open quote in a group", "[g]\nk=\"x\nmore=1\n", true},
        {"text after a group's bracket", "[g]x\nk=1\n", true},
        {"a group spelled twice", "[a]\nk=1\n[%61]\nk=2\n", false},
        {"a key spelled twice", "k=1\n%6B=2\n", false},
        {"a key named twice", "k=1\nk=2\n", false},
        {"a quote over a line break", "[g]\nk=\"x\ny=1\"\nz=2\n", false},
        {"an escaped line break", "a=abc\\\n\nb=1\n", false},
        {"entries read otherwise", "[General]\nt=@Variant(garbage)\nw=\xff\xfe\nc=@Rect(1 2) ; note\n",
         false},
    };
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = home.home() + QStringLiteral("/case%1").arg(++serial);
        const QString path = dir + QStringLiteral("/defaults.conf");
        const QString copy = path + QStringLiteral(".unreadable");
        ASSERT_NO_FATAL_FAILURE(writeFile(path, c.file));
        const PlainReading before = plainReading(dir, c.file);
        {
            LogCapture log;
            {
                UserDefaults start(path);
                for (auto it = before.settings.constBegin(); it != before.settings.constEnd(); ++it) {
                    if (reachable(it.key())) {
                        EXPECT_TRUE(sameValue(start.objectForKey(it.key()), it.value()))
                            << it.key().toStdString();
                    }
                }
                start.setObject(QStringLiteral("one"), QStringLiteral("vexoWritten"));
                start.setObject(QStringLiteral("two"), QStringLiteral("vexoGroup/key"));
                ASSERT_TRUE(start.synchronize());
            }
            const QByteArray written = contentsOf(path);
            const PlainReading after = plainReading(dir, written);
            EXPECT_FALSE(after.error) << shown(written);
            QMap<QString, QVariant> meant = before.settings;
            meant.insert(QStringLiteral("vexoWritten"), QStringLiteral("one"));
            meant.insert(QStringLiteral("vexoGroup/key"), QStringLiteral("two"));
            EXPECT_EQ(after.settings.keys(), meant.keys()) << shown(written);
            for (auto it = meant.constBegin(); it != meant.constEnd(); ++it) {
                if (reachable(it.key())) {
                    EXPECT_TRUE(sameValue(after.settings.value(it.key()), it.value()))
                        << it.key().toStdString() << " in " << shown(written);
                }
            }

            EXPECT_EQ(QFile::exists(copy), c.copied);
            const QStringList said = log.linesWith(QStringLiteral("vexo.defaults"));
            if (c.copied) {
                EXPECT_EQ(contentsOf(copy), c.file);
                struct stat info;
                ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &info), 0);
                EXPECT_EQ(info.st_mode & 0777, 0600u);
                ASSERT_EQ(said.size(), 1) << log.text().toStdString();
                EXPECT_TRUE(said.at(0).contains(path + QLatin1Char(' '))) << said.at(0).toStdString();
                EXPECT_TRUE(said.at(0).contains(copy)) << said.at(0).toStdString();
            } else {
                EXPECT_TRUE(said.isEmpty()) << log.text().toStdString();
            }
        }
        {
            UserDefaults later(path);
            later.setObject(QStringLiteral("three"), QStringLiteral("vexoWritten"));
            ASSERT_TRUE(later.synchronize());
        }
        EXPECT_EQ(QFile::exists(copy), c.copied);
        EXPECT_FALSE(QFile::exists(copy + QStringLiteral(".1")));
    }
}

// Texts made of the pieces INI text is made of, through a start and a write of two
// settings: each entry the file held reads afterwards as it read before, or as a plain
// QSettings that made the same write reads it (QSettings itself turns a few texts into
// others), every key QSettings keeps is there, and a file QSettings reports a format
// error for is kept beside it, byte for byte.
TEST_F(UserDefaultsTest, TextsOfINIPiecesReadAsQSettingsReadsThem)
{
    const char* const pieces[] = {
        "[",           "]",
        "=",           "\"",
        "\\",          ";",
        ",",           "\n",
        "\r",          " ",
        "\t",          "@",
        "@@",          "@String(",
        "@ByteArray(", "@Rect(",
        "@Invalid()",  ")",
        "(",           "%",
        "%U",          "%6",
        "0",           "1",
        "7",           "a",
        "f",           "x",
        "k",           "g",
        "General",     "%General",
        "\xc3\xa9",    "\xe4\xb8\xad",
        "\xff",        "\xc3",
        "\\x",         "\\0",
        "\\n",         "\\\n",
        "\\\r\n",      "\xef\xbb\xbf",
        "1 2",         "/",
        "-",           "\n[g]\n",
        "\n[%61]\n",   "\nk=",
        "\na\\k=",     "\r\n",
        "\nb=1",       "[General]",
        "\x01",
    };
    QRandomGenerator generator(11);
    for (int round = 0; round < 80; ++round) {
        QByteArray file;
        for (int n = generator.bounded(1, 24); n > 0; --n)
            file += pieces[generator.bounded(int(std::size(pieces)))];
        SCOPED_TRACE(shown(file));
        const QString dir = home.home() + QStringLiteral("/round%1").arg(round);
        const QString path = dir + QStringLiteral("/defaults.conf");
        ASSERT_NO_FATAL_FAILURE(writeFile(path, file));
        const PlainReading before = plainReading(dir, file);
        const auto write = [](auto& settings) {
            settings.setValue(QStringLiteral("vexoWritten"), QStringLiteral("one"));
            settings.setValue(QStringLiteral("vexoGroup/key"), QStringLiteral("two"));
        };
        PlainReading byQSettings;
        {
            const QString plainPath = dir + QStringLiteral("/by-qsettings.conf");
            ASSERT_NO_FATAL_FAILURE(writeFile(plainPath, file));
            {
                QSettings plain(plainPath, QSettings::IniFormat);
                write(plain);
            }
            byQSettings = plainReading(dir, contentsOf(plainPath));
        }
        {
            struct Defaults
            {
                UserDefaults& d;
                void setValue(const QString& key, const QVariant& value) { d.setObject(value, key); }
            };
            UserDefaults start(path);
            Defaults defaults{start};
            write(defaults);
            ASSERT_TRUE(start.synchronize());
        }
        const QByteArray written = contentsOf(path);
        const PlainReading after = plainReading(dir, written);
        EXPECT_FALSE(after.error) << shown(written);
        EXPECT_EQ(after.settings.keys(), byQSettings.settings.keys()) << shown(written);
        for (auto it = after.settings.constBegin(); it != after.settings.constEnd(); ++it) {
            if (!reachable(it.key()))
                continue;
            const auto was = before.settings.constFind(it.key());
            EXPECT_TRUE((was != before.settings.constEnd() && sameValue(it.value(), *was)) ||
                        sameValue(it.value(), byQSettings.settings.value(it.key())))
                << it.key().toStdString() << " in " << shown(written);
        }
        if (before.error) {
            EXPECT_EQ(contentsOf(path + QStringLiteral(".unreadable")), file);
        }
    }
}

// A copy of an earlier file that was not read cleanly stays as it is: the next one gets
// the next free name.
TEST_F(UserDefaultsTest, AnEarlierCopyIsNeverReplaced)
{
    const QString path = defaults().filePath();
    const QString copy = path + QStringLiteral(".unreadable");
    ASSERT_NO_FATAL_FAILURE(writeFile(copy, "an earlier copy\n"));
    ASSERT_NO_FATAL_FAILURE(writeFile(path, "k=\"open"));
    reload();
    defaults().setObject(QStringLiteral("v"), QStringLiteral("written"));
    ASSERT_TRUE(defaults().synchronize());
    EXPECT_EQ(contentsOf(copy), QByteArray("an earlier copy\n"));
    EXPECT_EQ(contentsOf(copy + QStringLiteral(".1")), QByteArray("k=\"open"));
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("k")), QStringLiteral("open"));
}

// A write replaces the file once, by a rename onto it (no second write after it that a
// crash could cut off, no write into the file itself), also the write the event loop
// makes and one that keeps a line QSettings reads as something else.
TEST_F(UserDefaultsTest, EachWriteReplacesTheFileOnce)
{
    const QString path = defaults().filePath();
    ASSERT_NO_FATAL_FAILURE(writeFile(path, "[General]\nother=1\nt=@Variant(garbage)\n"));
    reload();
    FolderEvents events(QFileInfo(path).absolutePath(), QFileInfo(path).fileName());
    ASSERT_TRUE(events.valid());

    defaults().setObject(QStringLiteral("x"), QStringLiteral("mine"));
    ASSERT_TRUE(defaults().synchronize());
    QList<uint32_t> seen = events.take();
    EXPECT_EQ(countOf(seen, IN_MOVED_TO), 1);
    EXPECT_EQ(countOf(seen, IN_MODIFY), 0);

    defaults().setObject(QStringLiteral("y"), QStringLiteral("mine"));
    ASSERT_TRUE(waitUntil([&] { return contentsOf(path).contains("\nmine=y\n"); }));
    seen = events.take();
    EXPECT_EQ(countOf(seen, IN_MOVED_TO), 1);
    EXPECT_EQ(countOf(seen, IN_MODIFY), 0);
    EXPECT_TRUE(contentsOf(path).contains("\nt=@Variant(garbage)\n")) << contentsOf(path).toStdString();
}

// Another writer that changes the file while this process waits for the lock the
// writers share keeps its change: the file is read under that lock, and no line of an
// earlier look at the file comes back.
TEST_F(UserDefaultsTest, AnotherWritersChangeIsKept)
{
    const QString path = defaults().filePath();
    ASSERT_NO_FATAL_FAILURE(writeFile(path, "[General]\nother=1\nt=@Variant(garbage)\n"));
    reload();
    defaults().setObject(QStringLiteral("x"), QStringLiteral("mine"));

    FolderEvents events(QFileInfo(path).absolutePath(), QFileInfo(path).fileName());
    ASSERT_TRUE(events.valid());
    QLockFile lock(path + QStringLiteral(".lock"));
    ASSERT_TRUE(lock.lock());
    std::atomic<bool> changed = false;
    std::thread other([&] {
        // QSettings opens the file for writing (to see that it may) just before it
        // waits for the lock.
        QList<uint32_t> seen;
        QDeadlineTimer deadline(kOutcomeTimeoutMs);
        while (countOf(seen, IN_CLOSE_WRITE) == 0 && !deadline.hasExpired())
            seen += events.take(100);
        QSaveFile save(path);
        changed = save.open(QIODevice::WriteOnly) &&
                  save.write("[General]\nother=22\nt=@Variant(garbage)\n") > 0 && save.commit();
        lock.unlock();
    });
    const bool synchronized = defaults().synchronize();
    other.join();
    ASSERT_TRUE(changed);
    EXPECT_TRUE(synchronized);
    const QByteArray written = contentsOf(path);
    const PlainReading after = plainReading(home.home(), written);
    EXPECT_EQ(after.settings.value(QStringLiteral("other")), QStringLiteral("22")) << written.toStdString();
    EXPECT_EQ(after.settings.value(QStringLiteral("mine")), QStringLiteral("x")) << written.toStdString();
    EXPECT_TRUE(written.contains("\nt=@Variant(garbage)\n")) << written.toStdString();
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

// A file that cannot be written: the values stay in effect, the first write that fails
// is reported once with why, the file is left as it was. Root may read and write any
// file and folder, so the cases for a user run again in a child process as nobody.
TEST_F(UserDefaultsTest, AWriteThatFailsIsReportedOnceWithWhy)
{
    using Reason = DefaultsWriteFailure::Reason;
    const struct
    {
        const char* name;
        std::function<void(const QString& path)> prepare; // after k=1 was written
        std::optional<Reason> reason;                     // none: the writes succeed
        bool forAUser;                                    // does not hold for root
    } cases[] = {
        {"a writable file", [](const QString&) {}, std::nullopt, false},
        {"a folder in place of the file",
         [](const QString& path) {
             QFile::remove(path);
             QDir().mkpath(path + QStringLiteral("/inside"));
         },
         Reason::FolderInPlace, false},
        {"a file of mode 0000", [](const QString& path) { QFile::setPermissions(path, {}); },
         Reason::FileDenied, true},
        {"a read-only folder",
         [](const QString& path) {
             QFile::setPermissions(QFileInfo(path).absolutePath(), QFile::ReadOwner | QFile::ExeOwner);
         },
         Reason::FolderDenied, true},
        {"a read-only folder where the file's folder is missing",
         [](const QString& path) {
             const QString folder = QFileInfo(path).absolutePath();
             QDir(folder).removeRecursively();
             QFile::setPermissions(QFileInfo(folder).absolutePath(), QFile::ReadOwner | QFile::ExeOwner);
         },
         Reason::FolderDenied, true},
    };
    const bool root = ::geteuid() == 0;
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = home.home() + QStringLiteral("/unwritable%1").arg(++serial);
        // In a folder of its own, so that a case can take that folder away.
        const QString path = dir + QStringLiteral("/vexo-mouse/defaults.conf");
        QDir().mkpath(dir);
        if (c.forAUser && root)
            continue;
        ASSERT_NO_FATAL_FAILURE(writeFile(path, "k=1\n"));
        c.prepare(path);
        QList<DefaultsWriteFailure> reports;
        {
            UserDefaults d(path);
            d.setWriteFailureHandler([&](const DefaultsWriteFailure& f) { reports << f; });
            d.setBool(true, QStringLiteral("k_symbolSwitchOn"));
            EXPECT_EQ(d.synchronize(), !c.reason);
            // In effect in this process, written or not.
            EXPECT_TRUE(d.boolForKey(QStringLiteral("k_symbolSwitchOn")));
            d.setObject(QStringLiteral("bgImage-3"), QStringLiteral("ColorSettingBg"));
            ASSERT_TRUE(
                waitUntil([&] { return contentsOf(path).contains("ColorSettingBg") || !reports.isEmpty(); }));
            d.removeObjectForKey(QStringLiteral("k"));
            d.synchronize();
            EXPECT_EQ(d.stringForKey(QStringLiteral("ColorSettingBg")), QStringLiteral("bgImage-3"));
            // A handler set later hears nothing more.
            d.setWriteFailureHandler([&](const DefaultsWriteFailure& f) { reports << f; });
        }
        if (!c.reason) {
            EXPECT_TRUE(reports.isEmpty());
            EXPECT_EQ(UserDefaults(path).stringForKey(QStringLiteral("ColorSettingBg")),
                      QStringLiteral("bgImage-3"));
            continue;
        }
        ASSERT_EQ(reports.size(), 1);
        EXPECT_EQ(reports.at(0).filePath, path);
        EXPECT_EQ(reports.at(0).reason, *c.reason);
        for (const QString& folder : {dir, QFileInfo(path).absolutePath()})
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (*c.reason == Reason::FolderInPlace) {
            EXPECT_TRUE(QFileInfo(path + QStringLiteral("/inside")).isDir());
        } else if (!QFileInfo::exists(QFileInfo(path).absolutePath())) {
            EXPECT_FALSE(QFileInfo::exists(path));
        } else {
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            EXPECT_EQ(contentsOf(path), QByteArray("k=1\n"));
        }
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".lock")));
    }
    if (!root)
        return;

    rerunAsNobody("UserDefaultsTest.AWriteThatFailsIsReportedOnceWithWhy");
}

// A file the start did not read whole: the first line that is not read as it says, the
// settings whose lines are not read as they stand (an open quote takes every line after
// it), and the copy of the file as it was, kept before anything is written.
TEST_F(UserDefaultsTest, AFileNotReadWholeSaysWhereAndWhat)
{
    const struct
    {
        const char* name;
        QByteArray file;
        int line; // 0: read cleanly
        QStringList settings;
    } cases[] = {
        {"an open quote",
         "CountriesCode=US\nuserTitle=\"Unclosed\nk_firstUse=x\n\n[g]\nColorSettingBg=bgImage-3\n",
         2,
         {"userTitle", "k_firstUse", "g/ColorSettingBg"}},
        {"an escape at the end", "a=1\r\nb=2\r\nc=abc\\", 3, {}},
        {"a line that is no entry", "a=1\n; a comment\nthis is no entry\nb=2\n", 3, {}},
        {"a group line without its bracket", "a=1\n[g\nk=1\n", 2, {}},
        {"a clean file", "a=1\n[g]\nk=\"x\ny=1\"\n", 0, {}},
    };
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home.home() + QStringLiteral("/unread%1/defaults.conf").arg(++serial);
        ASSERT_NO_FATAL_FAILURE(writeFile(path, c.file));
        UserDefaults d(path);
        if (!c.line) {
            EXPECT_FALSE(d.unreadAtStart());
            EXPECT_TRUE(d.unreadCopy().isEmpty());
            continue;
        }
        ASSERT_TRUE(d.unreadAtStart());
        EXPECT_EQ(d.unreadAtStart()->line, c.line);
        EXPECT_EQ(d.unreadAtStart()->settings, c.settings);
        const QString copy = d.unreadCopy();
        EXPECT_EQ(copy, path + QStringLiteral(".unreadable"));
        EXPECT_EQ(contentsOf(copy), c.file);
        // A write after it keeps that copy and makes no other.
        d.setObject(QStringLiteral("v"), QStringLiteral("written"));
        ASSERT_TRUE(d.synchronize());
        EXPECT_EQ(d.unreadCopy(), copy);
        EXPECT_EQ(contentsOf(copy), c.file);
        EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral(".1")));
    }
}

// Each write tells its own outcome: after a write that failed, one that succeeds says so,
// stores everything that was not written, and leaves the file it makes private, whatever
// the user's umask; only the failure is reported. As nobody when run by root, who may
// write into any folder.
TEST_F(UserDefaultsTest, AWriteAfterOneThatFailedTellsItsOwnOutcome)
{
    if (::geteuid() == 0) {
        rerunAsNobody("UserDefaultsTest.AWriteAfterOneThatFailedTellsItsOwnOutcome");
        return;
    }
    // The file's folder is missing and the one above it may not be written.
    const QString above = home.home() + QStringLiteral("/closed");
    const QString path = above + QStringLiteral("/vexo-mouse/defaults.conf");
    ASSERT_TRUE(QDir().mkpath(above));
    ASSERT_TRUE(QFile::setPermissions(above, QFile::ReadOwner | QFile::ExeOwner));
    const mode_t mask = ::umask(022);
    QList<DefaultsWriteFailure> reports;
    {
        UserDefaults d(path);
        d.setWriteFailureHandler([&](const DefaultsWriteFailure& f) { reports << f; });
        d.setObject(QStringLiteral("first"), QStringLiteral("one"));
        EXPECT_FALSE(d.synchronize());
        ASSERT_EQ(reports.size(), 1);
        EXPECT_EQ(reports.at(0).reason, DefaultsWriteFailure::Reason::FolderDenied);

        ASSERT_TRUE(QFile::setPermissions(above, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        d.setObject(QStringLiteral("second"), QStringLiteral("two"));
        EXPECT_TRUE(d.synchronize());
        struct stat info;
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        d.setObject(QStringLiteral("third"), QStringLiteral("three"));
        EXPECT_TRUE(d.synchronize());
    }
    ::umask(mask);
    EXPECT_EQ(reports.size(), 1);
    UserDefaults later(path);
    EXPECT_EQ(later.stringForKey(QStringLiteral("one")), QStringLiteral("first"));
    EXPECT_EQ(later.stringForKey(QStringLiteral("two")), QStringLiteral("second"));
    EXPECT_EQ(later.stringForKey(QStringLiteral("three")), QStringLiteral("third"));
}

// A file that the start could not read (no permission to read it, or to look into its
// folder) counts as absent and is never written by that process, also once it can be
// read again: neither a write nor the end of the defaults replaces lines that were not
// read. Its first write that fails is reported, with why. As nobody when run by root,
// who may read any file.
TEST_F(UserDefaultsTest, AFileTheStartCouldNotReadIsNeverWritten)
{
    if (::geteuid() == 0) {
        rerunAsNobody("UserDefaultsTest.AFileTheStartCouldNotReadIsNeverWritten");
        return;
    }
    using Reason = DefaultsWriteFailure::Reason;
    const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const struct
    {
        const char* name;
        bool folder;             // the folder is closed, else the file
        QFile::Permissions mode; // then
        Reason reason;
    } cases[] = {
        {"a file of mode 0000", false, {}, Reason::FileDenied},
        {"a file of mode 0200", false, QFile::WriteOwner, Reason::FileDenied},
        {"a folder that may not be looked into", true, QFile::ReadOwner | QFile::WriteOwner,
         Reason::FolderDenied},
    };
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = home.home() + QStringLiteral("/unreadable%1").arg(++serial);
        const QString path = folder + QStringLiteral("/defaults.conf");
        const QByteArray mine = "k_firstUse=mine\nColorSettingBg=bgImage-2\n";
        ASSERT_NO_FATAL_FAILURE(writeFile(path, mine));
        ASSERT_TRUE(QFile::setPermissions(c.folder ? folder : path, c.mode));
        QList<DefaultsWriteFailure> reports;
        {
            UserDefaults d(path);
            d.setWriteFailureHandler([&](const DefaultsWriteFailure& f) { reports << f; });
            EXPECT_FALSE(d.objectForKey(QStringLiteral("k_firstUse")).isValid());
            d.removePersistentDomain();
            d.setObject(QStringLiteral("bgImage-1"), QStringLiteral("ColorSettingBg"));
            EXPECT_FALSE(d.synchronize());
            // Mended while the defaults are in use.
            ASSERT_TRUE(QFile::setPermissions(folder, open));
            ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
            d.setObject(QStringLiteral("bgImage-3"), QStringLiteral("ColorSettingBg"));
            EXPECT_FALSE(d.synchronize());
            EXPECT_EQ(d.stringForKey(QStringLiteral("ColorSettingBg")), QStringLiteral("bgImage-3"));
        }
        EXPECT_EQ(contentsOf(path), mine);
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("defaults.conf")});
        ASSERT_EQ(reports.size(), 1);
        EXPECT_EQ(reports.at(0).filePath, path);
        EXPECT_EQ(reports.at(0).reason, c.reason);
    }
}
