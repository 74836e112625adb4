/*
 * Runs one desktop's shortcut daemon in its own temporary home and on a private session bus.
 * start() writes the kind's configuration files, starts the bus, and then starts the daemon with
 * the bus address added to its environment. For KDE it also waits for kglobalaccel5 to own its bus
 * name, starts a bash and dbus-monitor listener, and registers the action with dbus-send. stop()
 * ends the listener, then the daemon, then the bus. output() gathers what they printed.
 */
#include "support/DesktopShortcutDaemon.h"

#include "support/RealApplication.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Makes the parent folders first. The result is true only when every byte was written.
bool writeFile(const QString& file, const QByteArray& content)
{
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

// A panel with the PulseAudio plugin alone; its keyboard shortcuts are on.
constexpr char kXfcePanel[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="pulseaudio">
      <property name="enable-keyboard-shortcuts" type="bool" value="true"/>
    </property>
  </property>
</channel>
)";

// Within the section, Exec lists the program and its arguments separated by commas: pactl toggles
// the mute of the default source.
constexpr char kLxqtShortcuts[] = R"([XF86AudioMicMute.1]
Comment=Microphone mute
Enabled=true
Exec=pactl, set-source-mute, @DEFAULT_SOURCE@, toggle
)";

// Every plugin of mate-settings-daemon but media keys is off: they would change the
// keyboard, the screens and the settings of the display that the tests share.
QByteArray mateSettings()
{
    // Produces the file that GSETTINGS_BACKEND=keyfile reads from glib-2.0/settings/keyfile, with
    // one section per plugin path.
    QByteArray out;
    for (const char* plugin : {"a11y-keyboard", "a11y-settings", "background", "clipboard", "datetime",
                               "housekeeping", "keybindings", "keyboard", "mouse", "mpris", "rfkill",
                               "smartcard", "sound", "typing-break", "xrandr", "xrdb", "xsettings"})
        out += QByteArray("[org/mate/settings-daemon/plugins/") + plugin + "]\nactive=false\n\n";
    // Only media-keys stays active, with its microphone-mute binding set to the key that the tests
    // press.
    out += "[org/mate/settings-daemon/plugins/media-keys]\nactive=true\nmic-mute='XF86AudioMicMute'\n";
    return out;
}

// plasma-pa's action: component "kmix", action "mic_mute", with their friendly names.
const QStringList kKdeAction{QStringLiteral("kmix"), QStringLiteral("mic_mute"),
                             QStringLiteral("Audio Volume"), QStringLiteral("Mute Microphone")};
// The Qt::Key_MicMute value, sent as the shortcut. Its decimal form, 16777491, is what the
// setShortcut reply is searched for.
constexpr int kQtKeyMicMute = 0x01000113;
// KGlobalAccel's flags: the shortcut is set and present, and is not loaded from a file.
constexpr unsigned kSetPresentNoAutoloading = 2 | 4;

} // namespace

// Merging the channels lets output() read each process's stdout and stderr with one readAll.
DesktopShortcutDaemon::DesktopShortcutDaemon(Kind kind) : m_kind(kind)
{
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    m_listener.setProcessChannelMode(QProcess::MergedChannels);
}

DesktopShortcutDaemon::~DesktopShortcutDaemon()
{
    stop();
}

// Mate, and any value that is not listed, fall through to the name after the switch.
const char* DesktopShortcutDaemon::nameOf(Kind kind)
{
    switch (kind) {
    case Kind::Xfce:
        return "xfce4-panel";
    case Kind::Lxqt:
        return "lxqt-globalkeysd";
    case Kind::Kde:
        return "kglobalaccel5";
    case Kind::Mate:
        break;
    }
    return "mate-settings-daemon";
}

// Starts from the bare environment and moves every XDG home folder into the temporary folder, so
// each kind reads only the files that writeFiles puts there.
QProcessEnvironment DesktopShortcutDaemon::environment() const
{
    QProcessEnvironment env = RealApplication::bareEnvironment();
    const QString home = path(QStringLiteral("home"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    // No system-wide defaults of the desktops: only the shortcut set up here.
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), path(QStringLiteral("xdg")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    // This makes GLib settings come from the keyfile that mateSettings writes, not from a settings
    // daemon.
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    // PULSE_SERVER is passed on only when set and not empty, so toggling the mute reaches the
    // test's sound server.
    const QString pulse = qEnvironmentVariable("PULSE_SERVER");
    if (!pulse.isEmpty())
        env.insert(QStringLiteral("PULSE_SERVER"), pulse);
    return env;
}

// The run folder is limited to its owner because it serves as XDG_RUNTIME_DIR. KDE writes no file:
// registerKdeAction sets its shortcut over D-Bus.
bool DesktopShortcutDaemon::writeFiles()
{
    const QString config = path(QStringLiteral("home/.config"));
    if (!QDir().mkpath(path(QStringLiteral("xdg"))) || !QDir().mkpath(path(QStringLiteral("run"))) ||
        !QFile::setPermissions(path(QStringLiteral("run")),
                               QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    switch (m_kind) {
    case Kind::Xfce:
        return writeFile(config + QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"),
                         kXfcePanel);
    case Kind::Lxqt:
        return writeFile(config + QStringLiteral("/lxqt/globalkeyshortcuts.conf"), kLxqtShortcuts);
    case Kind::Mate:
        return writeFile(config + QStringLiteral("/glib-2.0/settings/keyfile"), mateSettings());
    case Kind::Kde:
        break;
    }
    return true;
}

// The order matters. The files exist before any process reads them, and the bus runs before the
// daemon because the daemon gets the bus's address. The first problem found is returned.
QString DesktopShortcutDaemon::start()
{
    if (!m_dir.isValid() || !writeFiles())
        return QStringLiteral("cannot write the desktop's files");
    const QProcessEnvironment env = environment();
    if (const QString problem = m_bus.start(m_dir.path(), env); !problem.isEmpty())
        return problem;
    QProcessEnvironment withBus = env;
    withBus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
    m_daemon.setProcessEnvironment(withBus);
    m_daemon.setWorkingDirectory(m_dir.path());
    switch (m_kind) {
    case Kind::Xfce:
        // No window manager runs on the test's display; the panel need not wait for one.
        m_daemon.start(QStringLiteral("xfce4-panel"), {QStringLiteral("--disable-wm-check")});
        break;
    case Kind::Lxqt:
        m_daemon.start(QStringLiteral("lxqt-globalkeysd"), {});
        break;
    case Kind::Kde:
        m_daemon.start(QStringLiteral("kglobalaccel5"), {});
        break;
    case Kind::Mate:
        m_daemon.start(QStringLiteral("mate-settings-daemon"), {});
        break;
    }
    // This only shows that the program was launched. Whether it took the shortcut is not checked
    // here.
    if (!m_daemon.waitForStarted(10000))
        return QStringLiteral("%1 does not start: %2")
            .arg(QLatin1String(nameOf(m_kind)), m_daemon.errorString());
    if (m_kind == Kind::Kde)
        return registerKdeAction();
    return QString();
}

QString DesktopShortcutDaemon::registerKdeAction()
{
    // Runs dbus-send with the daemon's environment, so it talks to the private bus. A call
    // succeeds only on a normal exit with code 0 within 10 s, and the merged output is kept as the
    // reply.
    auto call = [&](const QStringList& arguments, QString* out) {
        QProcess p;
        p.setProcessEnvironment(m_daemon.processEnvironment());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("dbus-send"), arguments);
        const bool ok =
            p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (out)
            *out = QString::fromUtf8(p.readAll());
        return ok;
    };
    const QStringList session{QStringLiteral("--session"), QStringLiteral("--print-reply")};
    // kglobalaccel5 answers once it owns its name on the bus.
    QString reply;
    // Polls for up to 20 s. The --print-reply output holds "boolean true" once the name is owned.
    const bool up = waitUntil(
        [&] {
            return call(session + QStringList{QStringLiteral("--dest=org.freedesktop.DBus"),
                                              QStringLiteral("/"),
                                              QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                                              QStringLiteral("string:org.kde.kglobalaccel")},
                        &reply) &&
                   reply.contains(QStringLiteral("boolean true"));
        },
        20000);
    if (!up)
        return QStringLiteral("kglobalaccel5 does not take its name on the bus: %1").arg(reply);

    // plasma-pa's stand-in listens before the action is there.
    m_listener.setProcessEnvironment(m_daemon.processEnvironment());
    // dbus-monitor prints the lines of each globalShortcutPressed signal on the component
    // interface, whatever component sent it. Every line that names that member toggles the default
    // source's mute once.
    m_listener.start(
        QStringLiteral("bash"),
        {QStringLiteral("-c"),
         QStringLiteral("dbus-monitor --session \"type='signal',interface='org.kde.kglobalaccel.Component',"
                        "member='globalShortcutPressed'\" | while read -r line; do case \"$line\" in "
                        "*member=globalShortcutPressed*) pactl set-source-mute @DEFAULT_SOURCE@ toggle;; "
                        "esac; done")});
    if (!m_listener.waitForStarted(10000))
        return QStringLiteral("the stand-in of plasma-pa does not start");

    // dbus-send splits array elements on commas, so this gives the four strings "kmix",
    // "mic_mute", "Audio Volume" and "Mute Microphone".
    const QString action = QStringLiteral("array:string:") + kKdeAction.join(u',');
    const QStringList dest =
        session + QStringList{QStringLiteral("--dest=org.kde.kglobalaccel"), QStringLiteral("/kglobalaccel")};
    if (!call(dest + QStringList{QStringLiteral("org.kde.KGlobalAccel.doRegister"), action}, &reply))
        return QStringLiteral("kglobalaccel5 refuses the action: %1").arg(reply);
    // The reply is expected to carry the key that was actually set. If 16777491 is missing from
    // it, the shortcut counts as not taken.
    if (!call(dest + QStringList{QStringLiteral("org.kde.KGlobalAccel.setShortcut"), action,
                                 QStringLiteral("array:int32:%1").arg(kQtKeyMicMute),
                                 QStringLiteral("uint32:%1").arg(kSetPresentNoAutoloading)},
              &reply) ||
        !reply.contains(QString::number(kQtKeyMicMute)))
        return QStringLiteral("kglobalaccel5 does not take the shortcut: %1").arg(reply);
    return QString();
}

// Processes that are already stopped are skipped, so calling this again, as the destructor does
// after an explicit stop, only stops the bus again. A process that needs kill makes the result
// false even if it then ends.
bool DesktopShortcutDaemon::stop()
{
    bool ended = true;
    for (QProcess* p : {&m_listener, &m_daemon}) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(10000)) {
            ended = false;
            p->kill();
            p->waitForFinished(5000);
        }
    }
    // Bus-activated helpers (xfconfd) end with their bus; so does the stand-in's monitor.
    return m_bus.stop() && ended;
}

// readAll consumes what it reads, so earlier daemon and listener output is kept in m_output. The
// bus output is appended fresh on each call and is not stored.
QString DesktopShortcutDaemon::output()
{
    m_output += QString::fromUtf8(m_daemon.readAll()) + QString::fromUtf8(m_listener.readAll());
    return m_output + m_bus.output();
}
