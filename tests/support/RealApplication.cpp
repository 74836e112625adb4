#include "support/RealApplication.h"

#include "platform/x11/X11Connection.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The Tk text field; its arguments are the file it writes its text to, at the start and after
// each paste, and the file it makes once it is ready.
const char kTkEditor[] = "lassign $argv out ready\n"
                         "wm title . {tk editor}\n"
                         "text .t -width 60 -height 8\n"
                         "pack .t\n"
                         "focus .t\n"
                         "proc paste {w} {\n"
                         "    if {[catch {clipboard get -type {text/plain;charset=utf-8}} text] &&\n"
                         "        [catch {clipboard get -type UTF8_STRING} text]} {\n"
                         "        return\n"
                         "    }\n"
                         "    $w insert insert $text\n"
                         "    record\n"
                         "}\n"
                         "bind .t <Control-v> {paste %W; break}\n"
                         "proc record {} {\n"
                         "    global out\n"
                         "    set f [open $out.tmp w]\n"
                         "    fconfigure $f -encoding utf-8 -translation lf\n"
                         "    puts -nonewline $f [.t get 1.0 {end - 1 chars}]\n"
                         "    close $f\n"
                         "    file rename -force $out.tmp $out\n"
                         "}\n"
                         "update\n"
                         "record\n"
                         "close [open $ready w]\n";

// How long a fresh application may take to show its window on a loaded machine.
constexpr int kStartTimeoutMs = 60000;
// How long it may take to end when asked to.
constexpr int kEndTimeoutMs = 15000;

// Writes every byte the terminal hands it, unprocessed (raw mode), to a file; says it is
// ready by making another.
const char kRecorder[] = "import os, sys, tty\n"
                         "tty.setraw(0)\n"
                         "out = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_APPEND)\n"
                         "open(sys.argv[2], 'w').close()\n"
                         "while True:\n"
                         "    data = os.read(0, 4096)\n"
                         "    if not data:\n"
                         "        break\n"
                         "    os.write(out, data)\n";

// gedit's plugin that writes its buffer, every tenth of a second once the file is open and
// the text view has the keyboard focus of the window, to a file of the folder in
// $VEXO_RECORD_DIR (through a temporary file, so that a reader never sees half of it); it
// says it is ready by making another file there.
const char kGeditPluginInfo[] = "[Plugin]\n"
                                "Loader=python3\n"
                                "Module=vexorecord\n"
                                "IAge=3\n"
                                "Name=Buffer recorder\n"
                                "Description=Writes the buffer to a file ten times a second\n";
const char kGeditPlugin[] = "import os\n"
                            "from gi.repository import GLib, GObject, Gedit\n"
                            "\n"
                            "class BufferRecorder(GObject.Object, Gedit.WindowActivatable):\n"
                            "    window = GObject.Property(type=Gedit.Window)\n"
                            "\n"
                            "    def do_activate(self):\n"
                            "        self.folder = os.environ['VEXO_RECORD_DIR']\n"
                            "        self.timer = GLib.timeout_add(100, self.write)\n"
                            "\n"
                            "    def do_deactivate(self):\n"
                            "        GLib.source_remove(self.timer)\n"
                            "\n"
                            "    def write(self):\n"
                            "        tab = self.window.get_active_tab()\n"
                            "        if tab is None or tab.get_state() != Gedit.TabState.STATE_NORMAL:\n"
                            "            return True\n"
                            "        doc = tab.get_document()\n"
                            "        location = doc.get_file().get_location()\n"
                            "        if location is None or not tab.get_view().is_focus():\n"
                            "            return True\n"
                            "        text = doc.get_text(doc.get_start_iter(), doc.get_end_iter(), True)\n"
                            "        temporary = os.path.join(self.folder, 'buffer.tmp')\n"
                            "        with open(temporary, 'w', encoding='utf-8', newline='') as f:\n"
                            "            f.write(text)\n"
                            "        os.replace(temporary, os.path.join(self.folder, 'buffer'))\n"
                            "        ready = os.path.join(self.folder, 'ready')\n"
                            "        if not os.path.exists(ready):\n"
                            "            open(ready, 'w').close()\n"
                            "        return True\n";

// Firefox's preferences for a fresh profile that opens the page and nothing else: no
// first-run or what's-new pages, no default-browser question, no updates, telemetry,
// studies, safe-browsing lists or other traffic, no session restore.
const char kFirefoxPreferences[] = "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                                   "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                                   "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                                   "user_pref(\"startup.homepage_welcome_url\", \"\");\n"
                                   "user_pref(\"startup.homepage_welcome_url.additional\", \"\");\n"
                                   "user_pref(\"browser.startup.firstrunSkipsHomepage\", true);\n"
                                   "user_pref(\"browser.newtabpage.enabled\", false);\n"
                                   "user_pref(\"browser.tabs.warnOnClose\", false);\n"
                                   "user_pref(\"browser.sessionstore.resume_from_crash\", false);\n"
                                   "user_pref(\"toolkit.startup.max_resumed_crashes\", -1);\n"
                                   "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                                   "user_pref(\"datareporting.healthreport.uploadEnabled\", false);\n"
                                   "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                                   "user_pref(\"toolkit.telemetry.enabled\", false);\n"
                                   "user_pref(\"app.update.auto\", false);\n"
                                   "user_pref(\"app.update.disabledForTesting\", true);\n"
                                   "user_pref(\"app.normandy.enabled\", false);\n"
                                   "user_pref(\"app.shield.optoutstudies.enabled\", false);\n"
                                   "user_pref(\"extensions.update.enabled\", false);\n"
                                   "user_pref(\"browser.safebrowsing.malware.enabled\", false);\n"
                                   "user_pref(\"browser.safebrowsing.phishing.enabled\", false);\n"
                                   "user_pref(\"browser.safebrowsing.downloads.enabled\", false);\n"
                                   "user_pref(\"network.captive-portal-service.enabled\", false);\n"
                                   "user_pref(\"network.connectivity-service.enabled\", false);\n"
                                   "user_pref(\"network.dns.disabled\", true);\n"
                                   "user_pref(\"network.proxy.type\", 0);\n";

// The page Firefox shows: a text area with the keyboard focus; the title is "vexo:" and
// the area's text percent-encoded (no blank in it), set once the script runs.
const char kFirefoxPage[] =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>loading</title></head>\n"
    "<body><textarea id=\"t\" autofocus style=\"width:90%;height:80%\"></textarea>\n"
    "<script>\n"
    "const t = document.getElementById('t');\n"
    "t.addEventListener('input', () => { document.title = 'vexo:' + encodeURIComponent(t.value); });\n"
    "document.title = 'vexo:';\n"
    "t.focus();\n"
    "</script></body></html>\n";

// What notepad's file holds before anything is typed: the UTF-8 byte order mark, by which
// notepad reads it, and saves it, as UTF-8.
constexpr char kUtf8Mark[] = "\xef\xbb\xbf";

// How long making a Wine prefix may take on a loaded machine.
constexpr int kWineBootTimeoutMs = 240000;

// Wine without the prompts for its Mono and Gecko downloads, without its debug output.
void addWineEnvironment(QProcessEnvironment& env, const QString& prefix)
{
    env.insert(QStringLiteral("WINEPREFIX"), prefix);
    env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
    env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
}

// The Wine prefix the notepads of this test executable share, made on first use (wineboot
// takes a while); empty, with `problem` set, when it cannot be made.
QString winePrefix(QString* problem)
{
    static QTemporaryDir dir;
    static QString made;
    static QString failure;
    if (!made.isEmpty() || !failure.isEmpty()) {
        *problem = failure;
        return made;
    }
    const QString prefix = dir.filePath(QStringLiteral("prefix"));
    QProcessEnvironment env = RealApplication::bareEnvironment();
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    addWineEnvironment(env, prefix);
    auto run = [&](const QString& program, const QStringList& arguments) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, arguments);
        const bool finished = p.waitForFinished(kWineBootTimeoutMs);
        if (!finished) {
            p.kill();
            p.waitForFinished(5000);
        }
        if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            failure += QStringLiteral("%1 %2 failed:\n%3\n")
                           .arg(program, arguments.join(u' '), QString::fromUtf8(p.readAll()));
        return failure.isEmpty();
    };
    // wineboot returns before the prefix's processes are done: the server waits for them.
    auto boot = [&] {
        return run(QStringLiteral("wineboot"), {QStringLiteral("--init")}) &&
               run(QStringLiteral("wineserver"), {QStringLiteral("--wait")});
    };
    if (!dir.isValid() || !QDir().mkpath(dir.filePath(QStringLiteral("home")))) {
        failure = QStringLiteral("no folder for a Wine prefix");
    } else if (boot()) {
        made = prefix;
    } else {
        // On a loaded machine a first start of Wine can fail to load its own libraries;
        // once more, from nothing.
        run(QStringLiteral("wineserver"), {QStringLiteral("--kill")});
        QDir(prefix).removeRecursively();
        const QString first = failure;
        failure.clear();
        if (boot())
            made = prefix;
        else
            failure = first + failure;
    }
    *problem = failure;
    return made;
}

// The class part of WM_CLASS of the application's windows.
QByteArray windowClassOf(RealApplication::Kind kind)
{
    switch (kind) {
    case RealApplication::Kind::GnomeTerminal:
        return "Gnome-terminal";
    case RealApplication::Kind::Xfce4Terminal:
        return "Xfce4-terminal";
    case RealApplication::Kind::Lxterminal:
        return "Lxterminal";
    case RealApplication::Kind::Mousepad:
        return "Mousepad";
    case RealApplication::Kind::Emacs:
        return "Emacs";
    case RealApplication::Kind::Gedit:
        return "Gedit";
    case RealApplication::Kind::Firefox:
        return "firefox-esr";
    case RealApplication::Kind::WineNotepad:
        return "notepad.exe";
    case RealApplication::Kind::TkEditor:
        // Tk names the class after the script.
        return "Tkeditor";
    }
    return {};
}

// `text` as a string of Emacs Lisp.
QString lispString(const QString& text)
{
    QString quoted = text;
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + quoted + u'"';
}

// `text` as one word of a shell-like command line (lxterminal -e).
QString shellWord(const QString& text)
{
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name)
{
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    if (!reply)
        return {};
    const QByteArray value(static_cast<const char*>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

bool viewable(xcb_connection_t* c, xcb_window_t window, bool* overrideRedirect = nullptr)
{
    auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool shown = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
    if (overrideRedirect)
        *overrideRedirect = attrs && attrs->override_redirect;
    std::free(attrs);
    return shown;
}

} // namespace

RealApplication::RealApplication(Kind kind) : m_kind(kind), m_conn(std::make_unique<X11Connection>())
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_busy.setSingleShot(true);
    // A coarse timer may end the busy time up to a twentieth early.
    m_busy.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_busy, &QTimer::timeout, [this] {
        if (m_windowPid > 1)
            ::kill(pid_t(m_windowPid), SIGCONT);
    });
}

RealApplication::~RealApplication()
{
    stop();
}

const char* RealApplication::nameOf(Kind kind)
{
    switch (kind) {
    case Kind::GnomeTerminal:
        return "gnome-terminal";
    case Kind::Xfce4Terminal:
        return "xfce4-terminal";
    case Kind::Lxterminal:
        return "lxterminal";
    case Kind::Mousepad:
        return "mousepad";
    case Kind::Emacs:
        return "emacs";
    case Kind::Gedit:
        return "gedit";
    case Kind::Firefox:
        return "firefox-esr";
    case Kind::WineNotepad:
        return "wine-notepad";
    case Kind::TkEditor:
        return "wish";
    }
    return "";
}

bool RealApplication::isTerminal() const
{
    return m_kind == Kind::GnomeTerminal || m_kind == Kind::Xfce4Terminal || m_kind == Kind::Lxterminal;
}

QProcessEnvironment RealApplication::bareEnvironment()
{
    const QProcessEnvironment caller = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), caller.value(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin")));
    for (const char* name : {"DISPLAY", "XAUTHORITY"}) {
        if (caller.contains(QString::fromLatin1(name)))
            env.insert(QString::fromLatin1(name), caller.value(QString::fromLatin1(name)));
    }
    return env;
}

QProcessEnvironment RealApplication::environment() const
{
    QProcessEnvironment env = bareEnvironment();
    const QString home = path("home");
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("run"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    // Settings in a file of the home, never in the dconf database of a user.
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    if (m_kind == Kind::Gedit)
        env.insert(QStringLiteral("VEXO_RECORD_DIR"), m_dir.path());
    if (m_kind == Kind::Firefox)
        env.insert(QStringLiteral("MOZ_CRASHREPORTER_DISABLE"), QStringLiteral("1"));
    if (m_kind == Kind::WineNotepad)
        addWineEnvironment(env, m_winePrefix);
    return env;
}

bool RealApplication::writeFiles()
{
    const QString home = path("home");
    for (const QString& folder :
         {home + QStringLiteral("/.config/glib-2.0/settings"), home + QStringLiteral("/.local/share"),
          home + QStringLiteral("/.cache"), path("run"), path("bin")}) {
        if (!QDir().mkpath(folder))
            return false;
    }
    if (!QFile::setPermissions(path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    auto write = [](const QString& file, const QByteArray& content) {
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
    };
    switch (m_kind) {
    case Kind::GnomeTerminal:
    case Kind::Xfce4Terminal:
    case Kind::Lxterminal:
        return write(path("record.py"), kRecorder);
    case Kind::Mousepad:
        // The buffer goes to its auxiliary file every second while it is modified.
        return write(path("buffer.txt"), {}) &&
               write(home + QStringLiteral("/.config/glib-2.0/settings/keyfile"),
                     "[org/xfce/mousepad/preferences/file]\nautosave-timer=uint32 1\n");
    case Kind::Emacs: {
        // emacs-gtk started by the name users start it by, so that its windows have the
        // class "Emacs" as on their desktops.
        const QString emacsGtk = QStandardPaths::findExecutable(QStringLiteral("emacs-gtk"));
        return !emacsGtk.isEmpty() && QFile::link(emacsGtk, path("bin/emacs"));
    }
    case Kind::Gedit: {
        // Only the recorder among the plugins; no trailing newline added to what it holds.
        const QString plugins = home + QStringLiteral("/.local/share/gedit/plugins");
        return QDir().mkpath(plugins) && write(path("buffer.txt"), {}) &&
               write(plugins + QStringLiteral("/vexorecord.plugin"), kGeditPluginInfo) &&
               write(plugins + QStringLiteral("/vexorecord.py"), kGeditPlugin) &&
               write(home + QStringLiteral("/.config/glib-2.0/settings/keyfile"),
                     "[org/gnome/gedit/plugins]\nactive-plugins=['vexorecord']\n"
                     "[org/gnome/gedit/preferences/editor]\nensure-trailing-newline=false\n");
    }
    case Kind::Firefox:
        return QDir().mkpath(path("profile")) && write(path("profile/user.js"), kFirefoxPreferences) &&
               write(path("page.html"), kFirefoxPage);
    case Kind::WineNotepad:
        return write(path("buffer.txt"), kUtf8Mark);
    case Kind::TkEditor:
        return write(path("tkeditor"), kTkEditor);
    }
    return false;
}

QStringList RealApplication::command() const
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    const QStringList recorder{python, path("record.py"), path("received"), path("ready")};
    switch (m_kind) {
    case Kind::GnomeTerminal:
        return QStringList{QStringLiteral("gnome-terminal"), QStringLiteral("--wait"), QStringLiteral("--")} +
               recorder;
    case Kind::Xfce4Terminal:
        return QStringList{QStringLiteral("xfce4-terminal"), QStringLiteral("--disable-server"),
                           QStringLiteral("-x")} +
               recorder;
    case Kind::Lxterminal: {
        QStringList words;
        for (const QString& w : recorder)
            words << shellWord(w);
        return {QStringLiteral("lxterminal"), QStringLiteral("--no-remote"), QStringLiteral("-e"),
                words.join(u' ')};
    }
    case Kind::Mousepad:
        return {QStringLiteral("mousepad"), path("buffer.txt")};
    case Kind::Emacs: {
        const QString form =
            QStringLiteral("(progn"
                           " (switch-to-buffer (get-buffer-create \"received\"))"
                           " (run-with-timer 0.1 0.1"
                           "  (lambda ()"
                           "   (with-current-buffer \"received\""
                           "    (let ((coding-system-for-write 'utf-8-unix))"
                           "     (write-region nil nil %1 nil 'silent))"
                           "    (rename-file %1 %2 t))))"
                           " (write-region \"\" nil %3 nil 'silent))")
                .arg(lispString(path("buffer.tmp")), lispString(path("buffer")), lispString(path("ready")));
        return {path("bin/emacs"), QStringLiteral("-Q"), QStringLiteral("--eval"), form};
    }
    case Kind::Gedit:
        // A process of its own, never a window of another instance.
        return {QStringLiteral("gedit"), QStringLiteral("--standalone"), path("buffer.txt")};
    case Kind::Firefox:
        return {QStringLiteral("firefox-esr"), QStringLiteral("-no-remote"), QStringLiteral("-profile"),
                path("profile"), QUrl::fromLocalFile(path("page.html")).toString()};
    case Kind::WineNotepad:
        // Wine's notepad takes the file by its DOS name: the Unix root is drive Z.
        return {QStringLiteral("wine"), QStringLiteral("notepad.exe"),
                QStringLiteral("Z:") + QDir::toNativeSeparators(path("buffer.txt")).replace(u'/', u'\\')};
    case Kind::TkEditor:
        return {QStringLiteral("wish"), path("tkeditor"), path("buffer"), path("ready")};
    }
    return {};
}

QString RealApplication::start()
{
    const char* name = nameOf(m_kind);
    if (!m_dir.isValid() || !m_conn->isValid())
        return QStringLiteral("no folder or no display for %1").arg(QString::fromLatin1(name));
    const QString program = m_kind == Kind::Emacs         ? QStringLiteral("emacs-gtk")
                            : m_kind == Kind::WineNotepad ? QStringLiteral("wine")
                                                          : QString::fromLatin1(name);
    if (QStandardPaths::findExecutable(program).isEmpty())
        return QStringLiteral("%1 is not installed (scripts/deps --test)").arg(program);
    if (m_kind == Kind::WineNotepad) {
        QString problem;
        m_winePrefix = winePrefix(&problem);
        if (m_winePrefix.isEmpty())
            return problem;
    }
    if (isTerminal() && QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        return QStringLiteral("python3 is not installed (scripts/deps --test)");
    if (!writeFiles())
        return QStringLiteral("cannot prepare the files of %1 in %2")
            .arg(QString::fromLatin1(name), m_dir.path());
    const QStringList cmd = command();
    const QProcessEnvironment env = environment();
    if (const QString problem = m_bus.start(m_dir.path(), env); !problem.isEmpty())
        return problem;
    QProcessEnvironment withBus = env;
    withBus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
    m_process.setProcessEnvironment(withBus);
    m_process.setWorkingDirectory(path("home"));
    m_process.setStandardOutputFile(path("output.log"));
    m_process.start(cmd.first(), cmd.mid(1));
    if (!m_process.waitForStarted(10000))
        return QStringLiteral("%1 does not start: %2")
            .arg(QString::fromLatin1(name), m_process.errorString());
    const bool up = waitUntil(
        [&] {
            m_window = findWindow();
            return m_window && ready();
        },
        kStartTimeoutMs);
    if (!up)
        return QStringLiteral("%1 did not come up (%2)\n%3")
            .arg(QString::fromLatin1(name),
                 m_window ? QStringLiteral("its window is there, it is not ready")
                          : QStringLiteral("no window"),
                 output());
    const QByteArray pid =
        property(m_conn->get(), m_window, X11Connection::internAtom(m_conn->get(), "_NET_WM_PID"));
    if (pid.size() == 4)
        m_windowPid = *reinterpret_cast<const quint32*>(pid.constData());
    if (!focus())
        return QStringLiteral("%1 does not take the input focus").arg(QString::fromLatin1(name));
    return QString();
}

bool RealApplication::ready() const
{
    switch (m_kind) {
    case Kind::Mousepad:
    case Kind::WineNotepad:
        // Its title names the file once the file is open.
        return windowName().contains(QStringLiteral("buffer.txt"));
    case Kind::Firefox:
        // The page's script has run.
        return windowName().startsWith(QStringLiteral("vexo:"));
    default:
        return QFile::exists(path("ready"));
    }
}

namespace {

// The first viewable window at or below `window` (at most `depth` levels down: the frames a
// window manager puts around its clients) whose WM_CLASS class is `wanted`; with `itself`
// false, only below it.
xcb_window_t windowOfClass(xcb_connection_t* c, xcb_window_t window, const QByteArray& wanted, int depth,
                           bool itself = true)
{
    // WM_CLASS: the instance, a zero byte, the class, a zero byte.
    const QList<QByteArray> parts = property(c, window, XCB_ATOM_WM_CLASS).split('\0');
    if (itself && parts.size() >= 2 && parts.at(1) == wanted)
        return window;
    if (depth == 0)
        return 0;
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree)
        return 0;
    xcb_window_t found = 0;
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        if (viewable(c, kids[i]))
            found = windowOfClass(c, kids[i], wanted, depth - 1);
    }
    std::free(tree);
    return found;
}

} // namespace

quint32 RealApplication::findWindow() const
{
    xcb_connection_t* c = m_conn->get();
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, m_conn->root()), nullptr);
    if (!tree)
        return 0;
    const QByteArray wanted = windowClassOf(m_kind);
    xcb_window_t found = 0;
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        bool overrideRedirect = false;
        if (!viewable(c, kids[i], &overrideRedirect))
            continue;
        // The top-level itself, or the client inside a window manager's frame (i3's frames
        // are override-redirect; the application's own menus and tooltips are too).
        found = windowOfClass(c, kids[i], wanted, 2, !overrideRedirect);
    }
    std::free(tree);
    return found;
}

QString RealApplication::windowName() const
{
    if (!m_window)
        return QString();
    xcb_connection_t* c = m_conn->get();
    QByteArray name = property(c, m_window, X11Connection::internAtom(c, "_NET_WM_NAME"));
    if (name.isEmpty())
        name = property(c, m_window, XCB_ATOM_WM_NAME);
    return QString::fromUtf8(name);
}

bool RealApplication::windowGone() const
{
    return !m_window || !viewable(m_conn->get(), m_window);
}

bool RealApplication::focus()
{
    if (!m_window)
        return false;
    xcb_connection_t* c = m_conn->get();
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, m_window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
    auto* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const bool focused = reply && reply->focus == m_window;
    std::free(reply);
    return focused;
}

bool RealApplication::moveTo(const QPoint& topLeft)
{
    if (!m_window)
        return false;
    xcb_connection_t* c = m_conn->get();
    const uint32_t place[] = {uint32_t(topLeft.x()), uint32_t(topLeft.y())};
    xcb_configure_window(c, m_window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
    xcb_flush(c);
    return waitUntil([&] {
        auto* reply = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, m_window, m_conn->root(), 0, 0), nullptr);
        const bool there = reply && QPoint(reply->dst_x, reply->dst_y) == topLeft;
        std::free(reply);
        return there;
    });
}

QByteArray RealApplication::received() const
{
    switch (m_kind) {
    case Kind::Mousepad: {
        // Mousepad's auxiliary copy of its one document.
        const QDir autosave(path("home") + QStringLiteral("/.local/share/Mousepad"));
        const QStringList files = autosave.entryList({QStringLiteral("autosave-*")}, QDir::Files, QDir::Name);
        return files.isEmpty() ? QByteArray() : readFile(autosave.filePath(files.first()));
    }
    case Kind::Emacs:
    case Kind::Gedit:
    case Kind::TkEditor:
        return readFile(path("buffer"));
    case Kind::Firefox: {
        // "vexo:" and the text percent-encoded, then " — Mozilla Firefox".
        const QString title = windowName();
        if (!title.startsWith(QStringLiteral("vexo:")))
            return {};
        const QString encoded = title.mid(5).section(u' ', 0, 0);
        return QByteArray::fromPercentEncoding(encoded.toLatin1());
    }
    case Kind::WineNotepad: {
        const QByteArray saved = readFile(path("buffer.txt"));
        return saved.startsWith(kUtf8Mark) ? saved.mid(3) : saved;
    }
    default:
        return readFile(path("received"));
    }
}

QByteArray RealApplication::settled()
{
    switch (m_kind) {
    case Kind::Mousepad:
        return saveByKey() ? readFile(path("buffer.txt")) : QByteArray();
    case Kind::WineNotepad: {
        // Saved anew into a file made anew: complete once it is closed. Wine's server holds
        // the files its programs open, and hands the program a copy of the descriptor for
        // each read or write.
        QFile::remove(path("buffer.txt"));
        if (!pressControlS())
            return {};
        const bool saved = waitUntil([&] {
            return QFile::exists(path("buffer.txt")) && !openInAnyProcess(path("buffer.txt")) &&
                   readFile(path("buffer.txt")).startsWith(kUtf8Mark);
        });
        return saved ? received() : QByteArray();
    }
    case Kind::Emacs:
    case Kind::Gedit:
        // The timer writes the buffer anew ten times a second.
        QFile::remove(path("buffer"));
        return waitUntil([&] { return QFile::exists(path("buffer")); }) ? readFile(path("buffer"))
                                                                        : QByteArray();
    default:
        return received();
    }
}

bool RealApplication::saveByKey()
{
    // The title of a modified document starts with "*".
    auto modified = [&] { return windowName().startsWith(u'*'); };
    if (!modified())
        return true;
    return pressControlS() && waitUntil([&] { return !modified(); });
}

bool RealApplication::pressControlS()
{
    const std::vector<xcb_keycode_t> control = m_conn->keycodesForKeysym(0xffe3); // Control_L
    const std::vector<xcb_keycode_t> s = m_conn->keycodesForKeysym('s');
    if (control.empty() || s.empty() || !focus())
        return false;
    xcb_connection_t* c = m_conn->get();
    for (const auto& [type, code] :
         {std::pair{XCB_KEY_PRESS, control.front()}, std::pair{XCB_KEY_PRESS, s.front()},
          std::pair{XCB_KEY_RELEASE, s.front()}, std::pair{XCB_KEY_RELEASE, control.front()}})
        xcb_test_fake_input(c, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
    return true;
}

bool RealApplication::openInAnyProcess(const QString& file)
{
    const QString target = QFileInfo(file).canonicalFilePath();
    if (target.isEmpty())
        return true; // gone meanwhile: not complete either
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid.isEmpty() || !pid.front().isDigit())
            continue;
        const QDir fds(proc.filePath(pid + QStringLiteral("/fd")));
        for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
            if (QFileInfo(fds.filePath(fd)).symLinkTarget() == target)
                return true;
        }
    }
    return false;
}

void RealApplication::makeBusyFor(int ms)
{
    if (m_windowPid <= 1 || m_windowPid == ::getpid())
        return;
    ::kill(pid_t(m_windowPid), SIGSTOP);
    m_busy.start(ms);
}

bool RealApplication::stop()
{
    if (m_busy.isActive()) {
        m_busy.stop();
        ::kill(pid_t(m_windowPid), SIGCONT);
    }
    if (m_process.state() == QProcess::NotRunning && windowGone()) {
        m_bus.stop();
        return true;
    }
    // gnome-terminal's window belongs to its server, which its bus started.
    const qint64 other = m_windowPid > 1 && m_windowPid != m_process.processId() && m_windowPid != ::getpid()
                             ? m_windowPid
                             : 0;
    if (other)
        ::kill(pid_t(other), SIGTERM);
    m_process.terminate();
    if (m_kind == Kind::WineNotepad) {
        // The prefix's own processes (its desktop, its services) with it.
        QProcess server;
        server.setProcessEnvironment(environment());
        server.start(QStringLiteral("wineserver"), {QStringLiteral("--kill")});
        server.waitForFinished(kEndTimeoutMs);
    }
    bool ended =
        waitUntil([&] { return m_process.state() == QProcess::NotRunning && windowGone(); }, kEndTimeoutMs);
    if (!ended) {
        if (other)
            ::kill(pid_t(other), SIGKILL);
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    m_window = 0;
    m_windowPid = 0;
    return m_bus.stop() && ended;
}

QString RealApplication::output() const
{
    return QString::fromUtf8(readFile(path("output.log"))) + m_bus.output();
}
