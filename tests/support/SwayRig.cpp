/*
 * Runs sway headless with forced XWayland as a child process, dropping to the user nobody through
 * setpriv when run as root. start() prepares a private folder holding a config whose exec runs a
 * generated script. Once XWayland is up, that script writes $DISPLAY to a file and, for root, lets
 * root's clients in with xhost. start() polls for that file, reads the display name, then retries
 * xcb connections until one succeeds. All of sway's output goes to a log in the folder for failure
 * messages, and stop() ends the process, also from the destructor.
 */
#include "support/SwayRig.h"

#include "support/Wait.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Used twice: once for the display file to appear and once for the display to take a client.
constexpr int kStartTimeoutMs = 30000;
// How long stop() waits after SIGTERM before killing.
constexpr int kEndTimeoutMs = 10000;
// Where every X server keeps its sockets. Made by whoever starts one first: sway would make
// it its own user's, and no other X server of another user could start after it.
constexpr const char* kSocketFolder = "/tmp/.X11-unix";

// True only when the file opens, every byte is written and the mode is set; a short write fails
// it.
bool writeFile(const QString& path, const QByteArray& content, QFileDevice::Permissions permissions)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() &&
           file.setPermissions(permissions);
}

} // namespace

SwayRig::SwayRig()
{
    // Stderr is merged into stdout, so both land in the output log set in start().
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

SwayRig::~SwayRig()
{
    stop();
}

QString SwayRig::start()
{
    // Each missing tool is reported by name before anything is made.
    for (const char* program : {"sway", "Xwayland", "xhost", "setpriv"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            return QStringLiteral("%1 is not installed (scripts/deps --test)").arg(QLatin1String(program));
    }
    if (!m_dir.isValid())
        return QStringLiteral("no folder for sway");
    struct stat folder;
    // Only root creates a missing socket folder, with chmod after mkdir because the umask can
    // strip bits from mkdir's mode; 01777 is world-writable with the sticky bit, and an existing
    // folder must carry all of those bits.
    if (::stat(kSocketFolder, &folder) != 0) {
        if (::geteuid() != 0 || ::mkdir(kSocketFolder, 01777) != 0 || ::chmod(kSocketFolder, 01777) != 0)
            return QStringLiteral("cannot make %1").arg(QLatin1String(kSocketFolder));
    } else if ((folder.st_mode & 01777) != 01777) {
        return QStringLiteral("%1 is not a folder every user may put a socket in")
            .arg(QLatin1String(kSocketFolder));
    }

    const bool root = ::geteuid() == 0;
    // nobody is looked up only as root; run as any other user, sway runs as that user.
    const passwd* nobody = root ? ::getpwnam("nobody") : nullptr;
    if (root && !nobody)
        return QStringLiteral("there is no user \"nobody\" to run sway as");
    // The runtime folder: the user's own, mode 0700, as Wayland wants it.
    if (::chmod(QFile::encodeName(m_dir.path()).constData(), 0700) != 0)
        return QStringLiteral("cannot set the mode of %1").arg(m_dir.path());

    // Once XWayland runs, root's clients are let in and the display is written down.
    const QString display = path("display");
    // The display goes to a .part file first and is then renamed into place, so the poll in
    // start() never reads a half-written name.
    QByteArray ready = "#!/bin/sh\n";
    if (root)
        ready += "xhost +si:localuser:root >/dev/null || exit 1\n";
    ready += "printf '%s' \"$DISPLAY\" > '" + QFile::encodeName(display) + ".part' && mv '" +
             QFile::encodeName(display) + ".part' '" + QFile::encodeName(display) + "'\n";
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // The config forces XWayland and runs the script; both files are owner-only, and the script is
    // also executable.
    if (!writeFile(path("ready.sh"), ready, owner | QFileDevice::ExeOwner) ||
        !writeFile(path("config"), "xwayland force\nexec " + QFile::encodeName(path("ready.sh")) + "\n",
                   owner))
        return QStringLiteral("cannot prepare the files of sway in %1").arg(m_dir.path());
    if (root) {
        // As root, the folder and both files are handed to nobody, whom the 0700 folder would
        // otherwise shut out.
        for (const QString& p : {m_dir.path(), path("ready.sh"), path("config")}) {
            if (::chown(QFile::encodeName(p).constData(), nobody->pw_uid, nobody->pw_gid) != 0)
                return QStringLiteral("cannot give %1 to the user nobody").arg(p);
        }
    }

    // Sway gets an empty environment plus these variables only, with PATH falling back to
    // /usr/bin:/bin when unset; wlroots uses the headless backend, no input devices and the pixman
    // software renderer.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH", QStringLiteral("/usr/bin:/bin")));
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(m_dir.path());
    m_process.setStandardOutputFile(path("output.log"));
    const QStringList sway{QStringLiteral("sway"), QStringLiteral("-c"), path("config")};
    // setpriv sets the real and effective user and group to nobody and drops supplementary groups
    // before running sway.
    if (root) {
        m_process.start(QStringLiteral("setpriv"),
                        QStringList{QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                                    QStringLiteral("--regid=%1").arg(nobody->pw_gid),
                                    QStringLiteral("--clear-groups")} +
                            sway);
    } else {
        m_process.start(sway.first(), sway.mid(1));
    }
    // Allows up to 10 s for the process to start.
    if (!m_process.waitForStarted(10000))
        return QStringLiteral("sway does not start: %1").arg(m_process.errorString());
    // The wait also ends if sway exits; the second isRunning check tells that apart from the
    // display file appearing.
    if (!waitUntil([&] { return !isRunning() || QFileInfo::exists(display); }, kStartTimeoutMs) ||
        !isRunning())
        return QStringLiteral("XWayland of sway does not come up\n%1").arg(output());
    QFile file(display);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1").arg(display);
    // trimmed drops whitespace around a name such as ":1".
    m_display = file.readAll().trimmed();
    // An empty name fails at once; otherwise connections are tried until one succeeds or the
    // timeout passes.
    if (m_display.isEmpty() || !waitUntil([&] { return reachable(); }, kStartTimeoutMs))
        return QStringLiteral("the X display \"%1\" of sway takes no client\n%2")
            .arg(QString::fromLatin1(m_display), output());
    return QString();
}

bool SwayRig::reachable() const
{
    // Each try opens and closes a full X connection; a returned connection may carry an error, so
    // both null and the error state are checked.
    xcb_connection_t* c = xcb_connect(m_display.constData(), nullptr);
    const bool ok = c && !xcb_connection_has_error(c);
    if (c)
        xcb_disconnect(c);
    return ok;
}

bool SwayRig::stop()
{
    // A process that was never started or has already ended counts as success.
    if (m_process.state() == QProcess::NotRunning)
        return true;
    // It leaves on SIGTERM, and ends XWayland with it.
    m_process.terminate();
    // If the process has not exited after 10 s, it is killed and given 5 s more, and that path
    // reports false.
    const bool ended = m_process.waitForFinished(kEndTimeoutMs);
    if (!ended) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // True only for an exit within the wait that was not a crash.
    return ended && m_process.exitStatus() == QProcess::NormalExit;
}

QString SwayRig::output() const
{
    QFile log(path("output.log"));
    // Empty when the log cannot be opened, as before start().
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}
