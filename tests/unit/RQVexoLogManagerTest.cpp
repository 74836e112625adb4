/*
 * Checks RQVexoLogManager, a static store that keeps log entries as an XML property list array in
 * logFile.txt under the documents folder supplied by TestHome. Entries are appended with
 * setLogWithLog and read back with readEntries (one string per entry) or getLog (entries joined by
 * line feeds, with no value when the file is missing). remove deletes the log and the recordings.
 * Python's plistlib reads the file independently, so each result is compared with what a standard
 * plist reader sees. The tests cover file modes, escaping, replacement of characters XML cannot
 * carry, recovery from damaged or foreign files, a write that fails half-way, and what remove
 * deletes.
 */
#include "services/support/RQVexoLogManager.h"

#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares as empty
// content.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates any missing parent folders first. A failing ASSERT here ends only this helper, not the
// calling test, though the failure is still recorded.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(data), data.size());
}

struct PythonResult
{
    // Stays -1 when QProcess reports an abnormal exit, such as a crash.
    int exitCode = -1;
    QString out;
    QString err;
};

PythonResult runPython(const QString& script, const QStringList& args)
{
    QProcess python;
    // The script is passed with -c, so the first entry of args becomes sys.argv[1].
    python.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + args);
    python.waitForFinished(30000);
    return {python.exitStatus() == QProcess::NormalExit ? python.exitCode() : -1,
            QString::fromUtf8(python.readAllStandardOutput()),
            QString::fromUtf8(python.readAllStandardError())};
}

// Reads the log with python's plistlib and prints the entries as a JSON array,
// so that the test sees exactly what a standard plist reader sees.
const QString kReadWithPlistlib = QStringLiteral("import json,plistlib,sys\n"
                                                 "v = plistlib.load(open(sys.argv[1], 'rb'))\n"
                                                 "sys.stdout.write(json.dumps(v, ensure_ascii=True))\n");

// Fails the current test, showing python's error text, when plistlib cannot read the file. A root
// that is not an array gives an empty list, and a non-string entry gives an empty string.
QStringList entriesSeenByPlistlib(const QString& path)
{
    const PythonResult r = runPython(kReadWithPlistlib, {path});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QStringList out;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8());
    for (const QJsonValue& v : doc.array())
        out << v.toString();
    return out;
}

class LogManagerTest : public ::testing::Test
{
protected:
    // The log path is fixed, so removing the log before each test keeps one test's entries out of
    // the next.
    void SetUp() override { RQVexoLogManager::remove(); }
    QString logPath() const { return home.documents() + QStringLiteral("/logFile.txt"); }

    TestHome home;
};

} // namespace

TEST_F(LogManagerTest, LivesInTheContainerDocumentsWithPrivateModes)
{
    // The log lives under TestHome's container documents folder; the final check confirms that the
    // user's own home Documents folder gets no log.
    EXPECT_EQ(RQVexoLogManager::logFilePath(), logPath());
    RQVexoLogManager::setLogWithLog(QStringLiteral("first"));
    ASSERT_TRUE(QFileInfo::exists(logPath()));
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(logPath()).constData(), &info), 0);
    // The file is readable and writable by its owner only, and the folder is open to its owner
    // only. The second append shows that later writes keep the file at 0600.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(home.documents()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Later appends keep the mode.
    RQVexoLogManager::setLogWithLog(QStringLiteral("second"));
    ASSERT_EQ(::stat(QFile::encodeName(logPath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(QFileInfo::exists(home.home() + QStringLiteral("/Documents/logFile.txt")));
}

TEST_F(LogManagerTest, FirstAppendAfterRemoveMakesOneElementArray)
{
    RQVexoLogManager::setLogWithLog(QStringLiteral("old"));
    RQVexoLogManager::remove();
    // remove deletes the file itself, so the next append starts a new one-element array rather
    // than adding to old content.
    EXPECT_FALSE(QFileInfo::exists(logPath()));
    RQVexoLogManager::setLogWithLog(QStringLiteral("only entry"));
    EXPECT_EQ(RQVexoLogManager::readEntries(logPath()), QStringList{QStringLiteral("only entry")});
    EXPECT_EQ(RQVexoLogManager::getLog(), QStringLiteral("only entry")); // no line feed after it
    EXPECT_EQ(entriesSeenByPlistlib(logPath()), QStringList{QStringLiteral("only entry")});
}

TEST_F(LogManagerTest, MissingFileGivesNothingButEmptyArrayGivesEmptyText)
{
    // A missing file and an empty array give different results: the first gives no value, the
    // second an empty string.
    EXPECT_FALSE(RQVexoLogManager::getLog().has_value());
    writeFile(logPath(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array/>\n</plist>\n");
    const auto log = RQVexoLogManager::getLog();
    ASSERT_TRUE(log.has_value());
    EXPECT_TRUE(log->isEmpty());
}

// Every entry is stored exactly as passed, also what XML needs escaped, and a
// standard plist reader sees the same entries.
TEST_F(LogManagerTest, EntriesAreStoredWholeAndReadableByPlistlib)
{
    // None of these entries would come back intact if copied literally into XML text. They include
    // a bare CR, which XML parsers read back as a line feed, markup and a CDATA end sequence,
    // blanks at the edges, an empty entry, and a character outside the BMP stored as a surrogate
    // pair.
    const QStringList entries = {
        QStringLiteral("line one\nline two\n\nline four"),
        QStringLiteral("carriage\rreturn and\r\nCRLF"),
        QStringLiteral("<string>&amp; ]]> </array></plist>"),
        QStringLiteral("  leading and trailing blanks\t "),
        QString(),
        QStringLiteral("中文 日本語 Tiếng Việt \U0001F600"),
        QStringLiteral("{\"type\":\"10\",\"keycode\":\"80\"}"),
    };
    for (const QString& e : entries)
        RQVexoLogManager::setLogWithLog(e);
    EXPECT_EQ(RQVexoLogManager::readEntries(logPath()), entries);
    // getLog joins entries with line feeds, so entries that themselves contain line feeds cannot
    // be told apart in its text; readEntries keeps the boundaries.
    EXPECT_EQ(RQVexoLogManager::getLog(), entries.join(u'\n'));
    EXPECT_EQ(entriesSeenByPlistlib(logPath()), entries);
}

TEST_F(LogManagerTest, TextXmlCannotHoldIsReplacedAndTheFileStaysReadable)
{
    const QChar loneHigh(char16_t(0xD800));
    const QChar loneLow(char16_t(0xDC00));
    // Each character that XML 1.0 cannot carry becomes one U+FFFD. These are NUL, the controls
    // below 0x20 other than tab, LF and CR, lone or reversed surrogates, and the non-characters
    // U+FFFE and U+FFFF. DEL (0x7F) is legal in XML 1.0 and is kept.
    struct Case
    {
        QString entry;
        QString stored;
    } cases[] = {
        {QStringLiteral("nul\u0001ctl") + QChar(u'\0') + QStringLiteral("end"),
         QStringLiteral("nul\uFFFDctl\uFFFDend")},
        {QStringLiteral("bell\u0007 esc\u001b del\u007f"), QStringLiteral("bell\uFFFD esc\uFFFD del\u007f")},
        {QStringLiteral("high ") + loneHigh + QStringLiteral(" low ") + loneLow,
         QStringLiteral("high \uFFFD low \uFFFD")},
        {QString(loneLow) + loneHigh, QStringLiteral("\uFFFD\uFFFD")}, // reversed pair
        {QStringLiteral("ends high") + loneHigh, QStringLiteral("ends high\uFFFD")},
        {QStringLiteral("non-characters \uFFFE\uFFFF"), QStringLiteral("non-characters \uFFFD\uFFFD")},
    };
    QStringList stored;
    // Checking the whole list after each append shows that a replacement in one entry never
    // disturbs the entries before it.
    for (const auto& c : cases) {
        RQVexoLogManager::setLogWithLog(c.entry);
        stored << c.stored;
        EXPECT_EQ(RQVexoLogManager::readEntries(logPath()), stored) << qPrintable(c.stored);
    }
    // A plain entry after all the replaced ones, followed by a plistlib read, shows the file is
    // still valid for a standard reader.
    RQVexoLogManager::setLogWithLog(QStringLiteral("after"));
    stored << QStringLiteral("after");
    EXPECT_EQ(entriesSeenByPlistlib(logPath()), stored);
}

TEST_F(LogManagerTest, DamagedFileIsDroppedByTheNextAppend)
{
    RQVexoLogManager::setLogWithLog(QStringLiteral("one"));
    RQVexoLogManager::setLogWithLog(QStringLiteral("two"));
    const QByteArray good = readFile(logPath());
    // Each case is dropped as a whole by the next append: the log restarts with only the new
    // entry, and the old entries are not recovered. Two cases are valid plists whose root is not
    // an array of strings. "cut after the header" keeps "<array>" plus one byte. "tail but
    // unclosed entry" drops the last closing string tag but still ends with the closing array and
    // plist tags, so looking only at the file's end would not catch it.
    struct Case
    {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"empty file", QByteArray()},
        {"garbage", QByteArray("not a property list at all")},
        {"cut in the middle", good.left(good.size() - 12)},
        {"cut after the header", good.left(good.indexOf("<array>") + 8)},
        {"dictionary root",
         QByteArray("<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n\t<key>a</key>\n"
                    "\t<string>b</string>\n</dict>\n</plist>\n")},
        {"array of numbers", QByteArray("<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<array>\n"
                                        "\t<integer>1</integer>\n</array>\n</plist>\n")},
        {"binary bytes", QByteArray("bplist00\xd4\x01\x02", 11)},
        {"tail but unclosed entry", good.left(good.lastIndexOf("</string>")) + "</array>\n</plist>\n"},
    };
    for (const auto& c : cases) {
        writeFile(logPath(), c.content);
        RQVexoLogManager::setLogWithLog(QStringLiteral("fresh"));
        EXPECT_EQ(RQVexoLogManager::readEntries(logPath()), QStringList{QStringLiteral("fresh")}) << c.name;
        RQVexoLogManager::setLogWithLog(QStringLiteral("next"));
        // The second append shows that the fresh file is then extended as usual.
        EXPECT_EQ(RQVexoLogManager::getLog(), QStringLiteral("fresh\nnext")) << c.name;
    }
}

// Files of another standard writer, with other layouts and forms of the same
// array, are read and extended without losing an entry.
TEST_F(LogManagerTest, ReadsAndExtendsFilesOfOtherPlistWriters)
{
    // Python writes straight to the log path, so the documents folder must exist first.
    QDir().mkpath(home.documents());
    const PythonResult w =
        runPython(QStringLiteral("import plistlib,sys\n"
                                 "plistlib.dump(['from python', 'two\\nlines', 'a & b < c', ''],"
                                 " open(sys.argv[1], 'wb'))\n"),
                  {logPath()});
    ASSERT_EQ(w.exitCode, 0) << w.err.toStdString();
    const QStringList fromPython = {QStringLiteral("from python"), QStringLiteral("two\nlines"),
                                    QStringLiteral("a & b < c"), QString()};
    EXPECT_EQ(RQVexoLogManager::readEntries(logPath()), fromPython);
    // Widening the mode to 0604 before appending shows that an append restores 0600 on a file the
    // manager did not create.
    ASSERT_TRUE(QFile::setPermissions(logPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    RQVexoLogManager::setLogWithLog(QStringLiteral("appended"));
    EXPECT_EQ(entriesSeenByPlistlib(logPath()), fromPython + QStringList{QStringLiteral("appended")});
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(logPath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Other layouts of the same kind of array. The compact case has no line breaks, uses an
    // empty-element string, and uses references that read as A, < and CR. The last case has
    // comments outside and inside the array, plus a CDATA section whose text is taken as is.
    struct Case
    {
        const char* name;
        QByteArray content;
        QStringList entries;
    } cases[] = {
        {"empty python array", QByteArray(), {}},
        {"compact layout without DOCTYPE",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><array><string>x</string>"
         "<string/><string>&#x41;&lt;&#13;</string></array></plist>",
         {QStringLiteral("x"), QString(), QStringLiteral("A<\r")}},
        {"comments and CDATA",
         "<?xml version=\"1.0\"?>\n<!-- written elsewhere -->\n<plist version=\"1.0\">\n<array>\n"
         "  <string><![CDATA[<raw> & text]]></string>\n  <!-- c -->\n</array>\n</plist>\n",
         {QStringLiteral("<raw> & text")}},
    };
    const PythonResult empty =
        runPython(QStringLiteral("import plistlib,sys\nsys.stdout.buffer.write(plistlib.dumps([]))\n"), {});
    ASSERT_EQ(empty.exitCode, 0);
    // The first case gets plistlib's own serialization of an empty array, so the reader meets that
    // writer's exact output.
    cases[0].content = empty.out.toUtf8();
    for (const auto& c : cases) {
        writeFile(logPath(), c.content);
        EXPECT_EQ(RQVexoLogManager::readEntries(logPath()), c.entries) << c.name;
        RQVexoLogManager::setLogWithLog(QStringLiteral("added"));
        // After the append, plistlib and readEntries both see the old entries unchanged, followed
        // by the new one.
        EXPECT_EQ(entriesSeenByPlistlib(logPath()), c.entries + QStringList{QStringLiteral("added")})
            << c.name;
        EXPECT_EQ(RQVexoLogManager::readEntries(logPath()), c.entries + QStringList{QStringLiteral("added")})
            << c.name;
    }
}

// An append that the file system refuses half-way (here a file-size limit in a
// child process) loses that entry only: the log stays whole and readable.
TEST_F(LogManagerTest, WriteFailingHalfWayKeepsThePreviousFile)
{
    RQVexoLogManager::setLogWithLog(QStringLiteral("kept one"));
    RQVexoLogManager::setLogWithLog(QStringLiteral("kept two"));
    // The exact bytes before the failure, kept for a byte-for-byte comparison afterwards.
    const QByteArray before = readFile(logPath());
    // 4000 characters, far more than the 100 bytes of room the child process gets.
    const QString big(4000, u'x');

    struct Case
    {
        const char* name;
        bool damagedFirst; // a file in another layout goes through the full rewrite
    } cases[] = {{"append over the tail", false}, {"full rewrite", true}};
    for (const auto& c : cases) {
        // Each case starts from the good bytes; the rewrite case first writes a variant with an
        // extra comment line.
        QByteArray start = before;
        if (c.damagedFirst) {
            start.replace("<plist version=\"1.0\">\n", "<plist version=\"1.0\">\n<!-- other writer -->\n");
            writeFile(logPath(), start);
        }
        // The failing append runs in a forked child, so the file-size limit and the lost write
        // stay out of the test process.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            // Room for a part of the new entry, not for all of it.
            const rlimit limit{rlim_t(start.size() + 100), rlim_t(start.size() + 100)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // With SIGXFSZ ignored, a write past RLIMIT_FSIZE returns an error instead of killing
            // the child, so the manager sees the failure. _exit then ends the child without
            // running the test framework's exit handlers.
            RQVexoLogManager::setLogWithLog(big);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child must exit normally; a crash or a signal would leave open whether the manager
        // handled the failed write.
        ASSERT_TRUE(WIFEXITED(status)) << c.name;
        EXPECT_EQ(readFile(logPath()), start) << c.name;
        EXPECT_EQ(RQVexoLogManager::getLog(), QStringLiteral("kept one\nkept two")) << c.name;
        // The next append that fits works as usual.
        RQVexoLogManager::setLogWithLog(QStringLiteral("after"));
        EXPECT_EQ(RQVexoLogManager::getLog(), QStringLiteral("kept one\nkept two\nafter")) << c.name;
        // Restores the good file so the next case starts from the same bytes.
        writeFile(logPath(), before);
    }
    // No temporary file of a failed rewrite is left beside the log.
    EXPECT_EQ(QDir(home.documents()).entryList(QDir::Files), QStringList{QStringLiteral("logFile.txt")});
}

TEST_F(LogManagerTest, RemoveDeletesLogAndRecordingsOnly)
{
    RQVexoLogManager::setLogWithLog(QStringLiteral("entry"));
    const QString docs = home.documents();
    // remove deletes names that end in lowercase .pcm, including a directory with such a name and
    // its contents. Matching is exact: an upper-case PCM, pcm elsewhere in the name or without the
    // dot, and a further suffix all stay.
    const QStringList removed = {QStringLiteral("a.pcm"), QStringLiteral("vexo_mouse.pcm"),
                                 QStringLiteral("x.y.pcm")};
    const QStringList kept = {
        QStringLiteral("a.PCM"),  QStringLiteral("a.txt"), QStringLiteral("xpcm.txt"), QStringLiteral("pcm"),
        QStringLiteral("a.pcmx"), QStringLiteral("apcm"),  QStringLiteral("a.pcm.txt")};
    for (const QString& name : removed + kept)
        writeFile(docs + u'/' + name, "data");
    QDir().mkpath(docs + QStringLiteral("/folder.pcm/inner"));
    // The temporary file of a rewrite that a crash cut short goes too.
    writeFile(docs + QStringLiteral("/.logFile.txt.Ab12Yz"), "<?xml");
    // Only the first of the two dot-prefixed names is removed, so not every file starting with
    // .logFile.txt. goes.
    writeFile(docs + QStringLiteral("/.logFile.txt.keep"), "other");
    // The user's own Documents folder is not the application's.
    const QString userDocs = home.home() + QStringLiteral("/Documents");
    writeFile(userDocs + QStringLiteral("/x.pcm"), "mine");
    writeFile(userDocs + QStringLiteral("/logFile.txt"), "mine");

    RQVexoLogManager::remove();

    EXPECT_FALSE(QFileInfo::exists(logPath()));
    EXPECT_FALSE(RQVexoLogManager::getLog().has_value());
    for (const QString& name : removed)
        EXPECT_FALSE(QFileInfo::exists(docs + u'/' + name)) << qPrintable(name);
    for (const QString& name : kept)
        EXPECT_TRUE(QFileInfo::exists(docs + u'/' + name)) << qPrintable(name);
    EXPECT_FALSE(QFileInfo::exists(docs + QStringLiteral("/folder.pcm")));
    EXPECT_FALSE(QFileInfo::exists(docs + QStringLiteral("/.logFile.txt.Ab12Yz")));
    EXPECT_TRUE(QFileInfo::exists(docs + QStringLiteral("/.logFile.txt.keep")));
    EXPECT_EQ(readFile(userDocs + QStringLiteral("/x.pcm")), "mine");
    EXPECT_EQ(readFile(userDocs + QStringLiteral("/logFile.txt")), "mine");

    // Nothing to remove is not an error.
    RQVexoLogManager::remove();
    // A second remove with no log present fails nothing and leaves the kept files in place.
    EXPECT_TRUE(QFileInfo::exists(docs + QStringLiteral("/a.PCM")));
}
