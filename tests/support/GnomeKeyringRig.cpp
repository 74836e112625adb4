/*
 * Runs and stops a private gnome-keyring-daemon and drives secret-tool against it. start() first
 * checks for a session bus and refuses when org.freedesktop.secrets already has an owner. It then
 * launches the daemon, feeds the keyring password on stdin and polls the bus until the daemon owns
 * the name. lookup() and store() are independent static helpers that need that daemon to be
 * running; the destructor stops it.
 */
#include "support/GnomeKeyringRig.h"

#include <QDeadlineTimer>

GnomeKeyringRig::~GnomeKeyringRig()
{
    // Asks politely first, kills after five seconds, then gives the kill up to two more seconds to
    // be reaped.
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(2000);
    }
}

bool GnomeKeyringRig::secretServiceOwned()
{
    QProcess ask;
    ask.start(QStringLiteral("dbus-send"),
              {QStringLiteral("--session"), QStringLiteral("--print-reply"),
               QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
               QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
               QStringLiteral("string:org.freedesktop.secrets")});
    // A dbus-send that hangs past ten seconds counts as no owner, both for the refusal check and
    // in the polling loop.
    if (!ask.waitForFinished(10000))
        return false;
    return ask.exitCode() == 0 && ask.readAllStandardOutput().contains("boolean true");
}

bool GnomeKeyringRig::start(QString* error)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        *error = QStringLiteral("no session bus: run the test under dbus-run-session");
        return false;
    }
    if (secretServiceOwned()) {
        *error = QStringLiteral("a Secret Service already runs on this bus; not touching it");
        return false;
    }
    // Merged channels make readAll() below return the daemon's stderr too, for the error message.
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    m_daemon.start(
        QStringLiteral("gnome-keyring-daemon"),
        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!m_daemon.waitForStarted(5000)) {
        *error = QStringLiteral("gnome-keyring-daemon does not start: %1").arg(m_daemon.errorString());
        return false;
    }
    // The login keyring's password, read up to the end of input.
    m_daemon.write("rig-keyring-password");
    m_daemon.waitForBytesWritten(5000);
    // Closing stdin ends the password; until then the daemon can still expect more input.
    m_daemon.closeWriteChannel();
    QDeadlineTimer deadline(20000);
    // Polls for up to twenty seconds; a daemon that exits early fails at once and reports its
    // output.
    while (!secretServiceOwned()) {
        if (m_daemon.state() == QProcess::NotRunning || deadline.hasExpired()) {
            m_daemon.waitForFinished(100);
            *error = QStringLiteral("gnome-keyring-daemon did not take org.freedesktop.secrets: %1")
                         .arg(QString::fromLocal8Bit(m_daemon.readAll()));
            return false;
        }
        // Lets the process object take the daemon's output and its end.
        m_daemon.waitForFinished(50);
    }
    return true;
}

std::optional<QByteArray> GnomeKeyringRig::lookup(const QStringList& attributes)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), QStringList{QStringLiteral("lookup")} + attributes);
    // A timeout, a crash or any nonzero exit gives nullopt, not only a missing item.
    if (!tool.waitForFinished(20000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return tool.readAllStandardOutput();
}

bool GnomeKeyringRig::store(const QStringList& attributes, const QByteArray& secret)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               QStringList{QStringLiteral("store"), QStringLiteral("--label=rig item")} + attributes);
    if (!tool.waitForStarted(5000))
        return false;
    tool.write(secret);
    tool.closeWriteChannel();
    return tool.waitForFinished(20000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}
