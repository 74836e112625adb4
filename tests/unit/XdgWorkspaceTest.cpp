// Applications as XDG desktop entries: the installed list, resolution of names and
// categories, the default browser, and programs started with their arguments as they
// are, never through a shell.
#include "platform/linux/XdgWorkspace.h"
#include "platform/linux/DesktopEntry.h"

#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Fixture that builds an XDG tree inside a temporary directory and points XDG_DATA_HOME,
// XDG_DATA_DIRS, XDG_CONFIG_HOME, XDG_CONFIG_DIRS and PATH at it. Programs named in desktop
// entries are one recording script, so a test can read back the exact argument list a launch
// produced. TearDown puts the five variables back.
class XdgWorkspaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order here must match names[] in TearDown, which restores by index.
        m_saved = {qgetenv("XDG_DATA_HOME"), qgetenv("XDG_DATA_DIRS"), qgetenv("XDG_CONFIG_HOME"),
                   qgetenv("XDG_CONFIG_DIRS"), qgetenv("PATH")};
        // home/applications serves as the user's entries and sys1, sys2 as the system ones; bin
        // holds the xdg-open stub and out receives every recording.
        for (const char* sub : {"home/applications", "sys1/applications", "sys2/applications", "config",
                                "configdirs", "bin", "out"})
            QDir().mkpath(path(sub));
        qputenv("XDG_DATA_HOME", path("home").toUtf8());
        // sys1 is listed before sys2, so sys1 is the earlier system directory.
        qputenv("XDG_DATA_DIRS", (path("sys1") + u':' + path("sys2")).toUtf8());
        qputenv("XDG_CONFIG_HOME", path("config").toUtf8());
        qputenv("XDG_CONFIG_DIRS", path("configdirs").toUtf8());
        // bin comes first so the stub xdg-open is found before any real one; /usr/bin and /bin
        // stay on PATH so the scripts can still run printf and mv.
        qputenv("PATH", (path("bin") + QStringLiteral(":/usr/bin:/bin")).toUtf8());
        // Records its arguments, NUL-separated, in out/<first argument>.
        writeScript(path("record.sh"));
        // The stub always records under the fixed name out/xdg-open, whatever its first argument
        // is.
        writeScript(path("bin/xdg-open"), QStringLiteral("xdg-open"));
    }
    void TearDown() override
    {
        const char* names[] = {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS",
                               "PATH"};
        for (int i = 0; i < 5; ++i)
            qputenv(names[i], m_saved[i]);
    }

    QString path(const char* sub) const { return m_dir.path() + u'/' + QString::fromUtf8(sub); }

    // Writes a /bin/sh script that prints each argument followed by a NUL into a temporary file,
    // then renames it to out/<tag>. The rename makes the file appear only once it is complete,
    // which recorded() relies on when it waits for the file to exist. With no fixedTag the tag is
    // "$1": Exec "record.sh calc" gives out/calc containing "calc\0".
    void writeScript(const QString& file, const QString& fixedTag = QString())
    {
        QFile f(file);
        // An ASSERT here only returns from this helper; the test itself keeps running.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QString out = path("out");
        const QString tag = fixedTag.isEmpty() ? QStringLiteral("$1") : fixedTag;
        f.write(
            QStringLiteral("#!/bin/sh\nprintf '%s\\0' \"$@\" > \"%1/.tmp.$$\"\nmv \"%1/.tmp.$$\" \"%1/%2\"\n")
                .arg(out, tag)
                .toUtf8());
        f.close();
        // Owner read, write and execute only; without the execute bit no launch could run the
        // script, and TryExec checks on it would fail.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void writeFile(const QString& file, const QString& content)
    {
        // Parent directories are created first, so nested entries such as vendor/sub.desktop can
        // be written.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content.toUtf8());
    }

    // A desktop entry whose Exec runs the recording script with `args`.
    void entry(const char* dir, const QString& id, const QString& name, const QString& args,
               const QString& extra = QString())
    {
        // Exec is the script's absolute path followed by `args`, whose first word becomes the
        // recording tag. `extra` is appended as further lines, so it may hold several keys
        // separated by "\n".
        writeFile(path(dir) + u'/' + id,
                  QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2 %3\n%4\n")
                      .arg(name, path("record.sh"), args, extra));
    }

    // The arguments recorded under `tag`, once the started program has written them.
    QStringList recorded(const QString& tag)
    {
        const QString file = path("out") + u'/' + tag;
        // If nothing appears in time, a sentinel list is returned, so the EXPECT_EQ that follows
        // fails with a readable value.
        if (!waitUntil([&] { return QFileInfo::exists(file); }, 5000))
            return {QStringLiteral("<nothing recorded>")};
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        // Each argument ends with a NUL, so splitting leaves one empty element at the end:
        // "calc\0" splits to ["calc", ""], and removeLast leaves ["calc"].
        QStringList args = QString::fromUtf8(f.readAll()).split(QChar(0));
        args.removeLast();
        f.close();
        // Removing the file lets a later launch under the same tag, such as xdg-open or tool, be
        // awaited afresh rather than read from the earlier run.
        f.remove();
        return args;
    }

    QTemporaryDir m_dir;
    QList<QByteArray> m_saved;
};

} // namespace

TEST(DesktopEntryExec, QuotingAndEscapes)
{
    struct Case
    {
        QString exec; // as written in the file
        QStringList args;
        bool valid;
    };
    // Shell characters such as ;|&><* are ordinary text. An empty quoted pair still yields one
    // empty argument, and an unclosed quote makes the whole line invalid.
    const Case cases[] = {
        {QStringLiteral("prog a  b"), {"prog", "a", "b"}, true},
        {QStringLiteral("prog \"two words\" x"), {"prog", "two words", "x"}, true},
        {QStringLiteral("prog \"q\\\\\"uote\""), {"prog", "q\"uote"}, true},
        {QStringLiteral("prog \"\\\\$HOME \\\\`id\\\\`\""), {"prog", "$HOME `id`"}, true},
        {QStringLiteral("prog \"back\\\\\\\\slash\""), {"prog", "back\\slash"}, true},
        {QStringLiteral("prog a\\sb"), {"prog", "a", "b"}, true}, // "\\s" is a blank like any other
        {QStringLiteral("prog ;|&><*"), {"prog", ";|&><*"}, true},
        {QStringLiteral("prog \"\""), {"prog", ""}, true},
        {QStringLiteral("prog \"open"), {}, false},
    };
    for (const Case& c : cases) {
        const auto got = DesktopEntry::splitExec(DesktopEntry::unescapeValue(c.exec));
        ASSERT_EQ(got.has_value(), c.valid) << c.exec.toStdString();
        if (c.valid) {
            EXPECT_EQ(*got, c.args) << c.exec.toStdString();
        }
    }
}

// commandLine expands field codes against the given files. %f takes only the first file and %F
// takes all of them. %u and %U do the same with file URLs, so a space becomes %20. An argument
// whose code has no file is dropped whole. %i becomes "--icon" plus the icon, %c the name, %k the
// entry's path and %% a literal %. Per these cases, %d, %D, %n, %N, %v and %m each leave an empty
// argument.
TEST(DesktopEntryExec, FieldCodes)
{
    DesktopEntry e;
    e.name = QStringLiteral("Editor");
    e.icon = QStringLiteral("editor-icon");
    e.path = QStringLiteral("/apps/editor.desktop");
    struct Case
    {
        QString exec;
        QStringList files;
        QStringList args;
    };
    const QStringList two = {QStringLiteral("/t/a b"), QStringLiteral("/t/c")};
    const Case cases[] = {
        {QStringLiteral("ed %f"), {}, {"ed"}},
        {QStringLiteral("ed %f"), two, {"ed", "/t/a b"}},
        {QStringLiteral("ed %F"), two, {"ed", "/t/a b", "/t/c"}},
        {QStringLiteral("ed %U"), two, {"ed", "file:///t/a%20b", "file:///t/c"}},
        {QStringLiteral("ed %u"), two, {"ed", "file:///t/a%20b"}},
        {QStringLiteral("ed --file=%f"), {"/t/x"}, {"ed", "--file=/t/x"}},
        {QStringLiteral("ed --file=%f"), {}, {"ed"}},
        {QStringLiteral("ed %i %c %k 100%%"),
         {},
         {"ed", "--icon", "editor-icon", "Editor", "/apps/editor.desktop", "100%"}},
        {QStringLiteral("ed %d %D %n %N %v %m -x"), {}, {"ed", "", "", "", "", "", "", "-x"}},
        // A line without a file code still gets the file.
        {QStringLiteral("ed --new"), {"/t/x"}, {"ed", "--new", "/t/x"}},
    };
    for (const Case& c : cases) {
        e.exec = c.exec;
        const auto got = e.commandLine(c.files);
        ASSERT_TRUE(got.has_value()) << c.exec.toStdString();
        EXPECT_EQ(*got, c.args) << c.exec.toStdString();
    }
    // A blank Exec splits into no words, so there is no program and no command line.
    e.exec = QStringLiteral("   ");
    EXPECT_FALSE(e.commandLine().has_value());
}

// The list leaves out Hidden and NoDisplay entries, Link entries, entries without Exec, files not
// ending in .desktop, and a file whose first group is not [Desktop Entry]. A user entry replaces a
// system entry with the same file name, and a user entry with Hidden=true removes it. Names come
// out in case-insensitive order, and entries in subdirectories are included.
TEST_F(XdgWorkspaceTest, InstalledApplicationsAreTheShownEntriesByName)
{
    entry("home/applications", "calc.desktop", "Calculator", "calc", "Categories=Utility;Calculator;");
    entry("sys1/applications", "editor.desktop", "text editor", "edit", "Categories=Utility;TextEditor;");
    entry("sys1/applications", "hidden.desktop", "Hidden App", "x", "Hidden=true");
    entry("sys1/applications", "nodisplay.desktop", "Background Helper", "x", "NoDisplay=true");
    entry("sys2/applications", "shadow.desktop", "System Copy", "x");
    entry("home/applications", "shadow.desktop", "User Copy", "x");
    // A user entry that hides a system one.
    entry("sys2/applications", "removed.desktop", "Removed", "x");
    entry("home/applications", "removed.desktop", "Removed", "x", "Hidden=true");
    entry("sys1/applications", "vendor/sub.desktop", "Vendor App", "x");
    writeFile(path("sys1/applications/link.desktop"),
              "[Desktop Entry]\nType=Link\nName=A Link\nURL=http://x\n");
    writeFile(path("sys1/applications/noexec.desktop"), "[Desktop Entry]\nType=Application\nName=No Exec\n");
    writeFile(
        path("sys1/applications/actions.desktop"),
        "[Desktop Action new]\nName=Wrong\nExec=x\n[Desktop Entry]\nType=Application\nName=Late\nExec=x\n");
    writeFile(path("sys1/applications/readme.txt"),
              "[Desktop Entry]\nType=Application\nName=Not Entry\nExec=x\n");

    XdgWorkspace w;
    QStringList names;
    for (const auto& app : w.installedApplications())
        names << app.name;
    EXPECT_EQ(names, (QStringList{"Calculator", "text editor", "User Copy", "Vendor App"}));
    // Launching by name finds only listed entries, so every excluded, replaced, unknown or empty
    // name fails.
    EXPECT_FALSE(w.launchApplication(QStringLiteral("Hidden App")));
    EXPECT_FALSE(w.launchApplication(QStringLiteral("Removed")));
    EXPECT_FALSE(w.launchApplication(QStringLiteral("System Copy")));
    EXPECT_FALSE(w.launchApplication(QStringLiteral("Nothing Like This")));
    EXPECT_FALSE(w.launchApplication(QString()));
}

// OnlyShowIn and NotShowIn against the desktops of XDG_CURRENT_DESKTOP (in their order,
// matched in case; none set: only entries without OnlyShowIn), and TryExec (an
// executable file, or a program on PATH): the installed list and the names that launch
// follow them alike.
TEST_F(XdgWorkspaceTest, EntriesShowOnTheirDesktopsAndWithTheirProgramInstalled)
{
    // writeFile sets no execute bit, so this file exists but cannot be run.
    const QString notExecutable = path("out/plain-file");
    writeFile(notExecutable, "x");
    entry("sys1/applications", "plain.desktop", "Plain", "plain");
    entry("sys1/applications", "xfce-tweaks.desktop", "Window Manager Tweaks", "tweaks", "OnlyShowIn=XFCE;");
    entry("sys1/applications", "two.desktop", "Two Desktops", "two", "OnlyShowIn=GNOME;XFCE;");
    entry("sys1/applications", "not-openbox.desktop", "Not In Openbox", "notopenbox", "NotShowIn=Openbox;");
    // The first desktop of the list that either key names decides.
    entry("sys2/applications", "order.desktop", "Order", "order", "OnlyShowIn=GNOME;\nNotShowIn=ubuntu;");
    // xdg-open is found through PATH as the stub in bin. The other TryExec values are an absolute
    // executable, a name not on PATH, an absolute path that does not exist, and a file that is not
    // executable.
    entry("sys2/applications", "on-path.desktop", "On Path", "onpath", "TryExec=xdg-open");
    entry("sys2/applications", "absolute.desktop", "Absolute", "absolute", "TryExec=" + path("record.sh"));
    entry("sys2/applications", "missing.desktop", "Missing", "missing", "TryExec=vexo-no-such-program");
    entry("sys2/applications", "missing-path.desktop", "Missing Path", "missingpath",
          "TryExec=" + path("bin/vexo-no-such-program"));
    entry("sys2/applications", "not-executable.desktop", "Not Executable", "notexecutable",
          "TryExec=" + notExecutable);

    // These three show on every desktop. Not In Openbox is added unless Openbox is among the
    // listed desktops.
    const QStringList installed = {QStringLiteral("Absolute"), QStringLiteral("On Path"),
                                   QStringLiteral("Plain")};
    // Unset and empty both count as no desktop. "Order" shows for GNOME:ubuntu, where GNOME comes
    // first and OnlyShowIn names it. It is hidden for ubuntu:GNOME, where ubuntu comes first and
    // NotShowIn names it.
    const struct
    {
        std::optional<QByteArray> desktops; // XDG_CURRENT_DESKTOP; nothing: unset
        QStringList also;                   // shown besides the installed entries for all desktops
    } cases[] = {
        {std::nullopt, {QStringLiteral("Not In Openbox")}},
        {QByteArray(), {QStringLiteral("Not In Openbox")}},
        {QByteArray("Openbox"), {}},
        // Names match in case: "openbox" is another desktop.
        {QByteArray("openbox"), {QStringLiteral("Not In Openbox")}},
        {QByteArray("XFCE"),
         {QStringLiteral("Not In Openbox"), QStringLiteral("Two Desktops"),
          QStringLiteral("Window Manager Tweaks")}},
        {QByteArray("ubuntu:GNOME"), {QStringLiteral("Not In Openbox"), QStringLiteral("Two Desktops")}},
        {QByteArray("GNOME:ubuntu"),
         {QStringLiteral("Not In Openbox"), QStringLiteral("Order"), QStringLiteral("Two Desktops")}},
        {QByteArray("Openbox:XFCE"),
         {QStringLiteral("Two Desktops"), QStringLiteral("Window Manager Tweaks")}},
    };
    // This covers every entry, including the three whose TryExec fails, which must never resolve
    // under any desktop.
    const QStringList every = {QStringLiteral("Plain"),        QStringLiteral("Window Manager Tweaks"),
                               QStringLiteral("Two Desktops"), QStringLiteral("Not In Openbox"),
                               QStringLiteral("Order"),        QStringLiteral("On Path"),
                               QStringLiteral("Absolute"),     QStringLiteral("Missing"),
                               QStringLiteral("Missing Path"), QStringLiteral("Not Executable")};
    // The fixture does not restore XDG_CURRENT_DESKTOP, so it is saved here. The loop uses only
    // EXPECTs, so the restore below is always reached.
    const std::optional<QByteArray> saved = qEnvironmentVariableIsSet("XDG_CURRENT_DESKTOP")
                                                ? std::optional(qgetenv("XDG_CURRENT_DESKTOP"))
                                                : std::nullopt;
    // A single object is used for all cases; the test expects each call to follow the
    // XDG_CURRENT_DESKTOP value current at that moment.
    XdgWorkspace w;
    for (const auto& c : cases) {
        const std::string what = c.desktops ? c.desktops->toStdString() : std::string("(unset)");
        if (c.desktops)
            qputenv("XDG_CURRENT_DESKTOP", *c.desktops);
        else
            qunsetenv("XDG_CURRENT_DESKTOP");
        QStringList expected = installed + c.also;
        // The list is expected in case-insensitive order, for example "Not In Openbox" before "On
        // Path".
        expected.sort(Qt::CaseInsensitive);
        QStringList names;
        for (const auto& app : w.installedApplications())
            names << app.name;
        EXPECT_EQ(names, expected) << what;
        // resolveApplication must accept exactly the names the list shows for this desktop.
        for (const QString& name : every)
            EXPECT_EQ(XdgWorkspace::resolveApplication(name).has_value(), expected.contains(name))
                << what << ": " << name.toStdString();
    }
    if (saved)
        qputenv("XDG_CURRENT_DESKTOP", *saved);
    else
        qunsetenv("XDG_CURRENT_DESKTOP");

    // Chosen by its file, an entry of another desktop still starts; one whose program is
    // not installed does not.
    ASSERT_TRUE(w.launchApplication(path("sys1/applications/xfce-tweaks.desktop")));
    // Launching by file path ignores OnlyShowIn, but TryExec still applies, as the next two lines
    // check.
    EXPECT_EQ(recorded(QStringLiteral("tweaks")), QStringList{QStringLiteral("tweaks")});
    EXPECT_FALSE(w.launchApplication(path("sys2/applications/missing.desktop")));
    EXPECT_FALSE(w.launchApplication(path("sys2/applications/not-executable.desktop")));
}

// Both Twin entries have different file names, so both stay listed. "MIXED case" matches one entry
// exactly and starts mixed-upper, even though mixed Case comes later in the list. "Mixed CASE"
// matches neither exactly, so the later of the two, mixed-lower, starts.
TEST_F(XdgWorkspaceTest, OfTwoEntriesWithOneNameTheLaterOfTheListIsLaunched)
{
    // The assistant launches the later of two installed names that match alike; the
    // name then starts that later entry too.
    entry("home/applications", "twin-user.desktop", "Twin", "twin-user");
    entry("sys1/applications", "twin-system.desktop", "Twin", "twin-system");
    entry("sys1/applications", "dup-a.desktop", "Dup", "dup-a");
    entry("sys1/applications", "dup-b.desktop", "Dup", "dup-b");
    entry("sys2/applications", "mixed.desktop", "MIXED case", "mixed-upper");
    entry("sys2/applications", "mixed2.desktop", "mixed Case", "mixed-lower");

    XdgWorkspace w;
    QStringList names;
    for (const auto& app : w.installedApplications())
        names << app.name;
    // Entries with equal names are both kept in the list.
    EXPECT_EQ(names, (QStringList{"Dup", "Dup", "MIXED case", "mixed Case", "Twin", "Twin"}));
    const struct
    {
        const char* name;
        const char* started;
    } cases[] = {
        {"Twin", "twin-system"},
        {"Dup", "dup-b"},
        {"MIXED case", "mixed-upper"},
        {"Mixed CASE", "mixed-lower"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(w.launchApplication(QString::fromLatin1(c.name))) << c.name;
        EXPECT_EQ(recorded(QString::fromLatin1(c.started)), QStringList{QString::fromLatin1(c.started)})
            << c.name;
    }
}

TEST_F(XdgWorkspaceTest, ArgumentsReachTheProgramUntouchedByAnyShell)
{
    // If a shell ran the line, $(touch …) or the \s-separated touch would create this file.
    const QString pwned = path("out/PWNED");
    // As written in the file: quoted arguments with escaped $, quotes and backslashes.
    entry("home/applications", "meta.desktop", "Meta",
          QStringLiteral(
              "meta \"a b\" \"\\\\$(touch %1)\" \"q\\\\\"uote\" \"back\\\\\\\\slash\" ;touch%2|&>x %i %c")
              .arg(pwned, QStringLiteral("\\s") + pwned),
          "Icon=meta-icon");
    XdgWorkspace w;
    ASSERT_TRUE(w.launchApplication(QStringLiteral("Meta")));
    EXPECT_EQ(recorded(QStringLiteral("meta")),
              (QStringList{"meta", "a b", QStringLiteral("$(touch %1)").arg(pwned), "q\"uote", "back\\slash",
                           QStringLiteral(";touch"), pwned + QStringLiteral("|&>x"), "--icon", "meta-icon",
                           "Meta"}));
    // Neither a command substitution nor the >x redirection may have taken effect. "x" is checked
    // relative to the current directory.
    EXPECT_FALSE(QFileInfo::exists(pwned));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("x")));
}

// No entry here is named Calculator, System Preferences, TextEdit, Preview or Safari. The expected
// entry is the one whose Categories fit: Calculator, Settings, TextEditor, Viewer, or WebBrowser
// for Safari. QQ matches its entry's name exactly, and "Notes" matches "notes" regardless of case.
TEST_F(XdgWorkspaceTest, MacApplicationNamesResolveByCategoryAndTheDefaultBrowser)
{
    entry("sys1/applications", "aaa-viewer.desktop", "Image Viewer", "viewer %f",
          "Categories=Graphics;Viewer;");
    entry("sys1/applications", "calc.desktop", "Calculator Plus", "calc", "Categories=Utility;Calculator;");
    entry("sys1/applications", "editor.desktop", "Gedit", "edit %U", "Categories=Utility;TextEditor;");
    entry("sys1/applications", "settings.desktop", "Control Centre", "settings", "Categories=Settings;");
    entry("sys1/applications", "browser-a.desktop", "Browser A", "browsera %u",
          "Categories=Network;WebBrowser;");
    entry("sys1/applications", "browser-b.desktop", "Browser B", "browserb %u", "Categories=Network;");
    entry("sys1/applications", "qq.desktop", "QQ", "qq");
    entry("sys1/applications", "notes.desktop", "notes", "notes");

    // The file name contains shell metacharacters. It must still reach the program as one
    // argument: as a path for %f, and as a fully encoded file URL for %U.
    const QString file = path("out/file; $(x) 'a'.txt");
    writeFile(file, "x");
    struct Case
    {
        QString application;
        bool withFile;
        QStringList args; // first entry: the tag the program records under
    };
    const Case cases[] = {
        {QStringLiteral("Calculator"), false, {"calc"}},
        {QStringLiteral("System Preferences"), false, {"settings"}},
        {QStringLiteral("TextEdit"), true, {"edit", QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)}},
        {QStringLiteral("Preview"), true, {"viewer", file}},
        {QStringLiteral("QQ"), false, {"qq"}},
        {QStringLiteral("Notes"), false, {"notes"}},
        // Without a mimeapps.list, the first web browser.
        {QStringLiteral("Safari"), false, {"browsera"}},
    };
    XdgWorkspace w;
    for (const Case& c : cases) {
        const bool started =
            c.withFile ? w.openFileWithApplication(file, c.application) : w.launchApplication(c.application);
        ASSERT_TRUE(started) << c.application.toStdString();
        EXPECT_EQ(recorded(c.args.first()), c.args) << c.application.toStdString();
    }

    // Written after the earlier launches, and the same object picks it up. The first existing
    // entry under Default Applications (gone.desktop does not exist yet) is browser-b, which wins
    // over the Added Associations entry and over browser-a's WebBrowser category.
    writeFile(path("config/mimeapps.list"),
              "[Added Associations]\nx-scheme-handler/https=browser-a.desktop;\n"
              "[Default Applications]\nx-scheme-handler/https=gone.desktop;browser-b.desktop;\n");
    ASSERT_TRUE(w.launchApplication(QStringLiteral("Safari")));
    EXPECT_EQ(recorded(QStringLiteral("browserb")), QStringList{QStringLiteral("browserb")});

    // An entry chosen by its file, hidden from menus or not; never a plain program.
    entry("sys2/applications", "tool.desktop", "Tool", "tool", "NoDisplay=true");
    const QString tool = path("sys2/applications/tool.desktop");
    for (const QString& name : {tool, QUrl::fromLocalFile(tool).toString()}) {
        ASSERT_TRUE(w.launchApplication(name)) << name.toStdString();
        EXPECT_EQ(recorded(QStringLiteral("tool")), QStringList{QStringLiteral("tool")});
    }
    entry("sys2/applications", "gone.desktop", "Gone", "gone", "Hidden=true");
    // An entry chosen by path is still refused when Hidden, when it is not a desktop entry (the
    // script itself), or when it does not exist.
    EXPECT_FALSE(w.launchApplication(path("sys2/applications/gone.desktop")));
    EXPECT_FALSE(w.launchApplication(path("record.sh")));
    EXPECT_FALSE(w.launchApplication(path("sys2/applications/missing.desktop")));

    // A missing file fails, and so does an application name that resolves to no entry.
    EXPECT_FALSE(w.openFileWithApplication(file + QStringLiteral(".missing"), QStringLiteral("TextEdit")));
    EXPECT_FALSE(w.openFileWithApplication(file, QStringLiteral("Pages")));
}

TEST_F(XdgWorkspaceTest, AddressesAndFilesGoToXdgOpen)
{
    XdgWorkspace w;
    const QString file = path("out/a b.txt");
    writeFile(file, "x");
    struct Case
    {
        QUrl url;
        QString expected; // empty: nothing started
    };
    // The URL reaches xdg-open as one unchanged argument, keeping %26 and the unusual http: form.
    // A file URL is handed on as its local path. A missing local file, an empty URL and a URL
    // without a scheme start nothing.
    const Case cases[] = {
        {QUrl(QStringLiteral("https://example.com/s?q=a%26b&x=1#f")),
         QStringLiteral("https://example.com/s?q=a%26b&x=1#f")},
        {QUrl(QStringLiteral("http:www.example.com")), QStringLiteral("http:www.example.com")},
        {QUrl::fromLocalFile(file), file},
        {QUrl::fromLocalFile(file + QStringLiteral(".gone")), QString()},
        {QUrl(), QString()},
        {QUrl(QStringLiteral("no-scheme")), QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(w.openURL(c.url), !c.expected.isEmpty()) << c.url.toString().toStdString();
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(recorded(QStringLiteral("xdg-open")), QStringList{c.expected});
        }
    }
    ASSERT_TRUE(w.openFile(file));
    EXPECT_EQ(recorded(QStringLiteral("xdg-open")), QStringList{file});
    // A relative path is handed on absolute, so it can never pass for an option.
    QDir::setCurrent(path("out"));
    writeFile(path("out/-rf"), "x");
    ASSERT_TRUE(w.openFile(QStringLiteral("-rf")));
    EXPECT_EQ(recorded(QStringLiteral("xdg-open")), QStringList{path("out/-rf")});
    // An empty path starts nothing.
    EXPECT_FALSE(w.openFile(QStringLiteral("")));

    // Without xdg-open nothing can be opened.
    qputenv("PATH", path("out").toUtf8());
    EXPECT_FALSE(w.openURL(QUrl(QStringLiteral("https://example.com/"))));
    EXPECT_FALSE(w.openFile(file));
}
