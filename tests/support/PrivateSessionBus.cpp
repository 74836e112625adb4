/*
 * Runs a private dbus-daemon as a child process, with its socket in the given folder and its
 * stderr in bus.log. It reads the listening address the daemon prints on stdout. stop() ends the
 * daemon, and the destructor calls stop().
 */
#include "support/PrivateSessionBus.h"

#include <QDeadlineTimer>
#include <QFile>

PrivateSessionBus::~PrivateSessionBus()
{
    stop();
}

QString PrivateSessionBus::start(const QString& folder, const QProcessEnvironment& environment)
{
    m_log = folder + QStringLiteral("/bus.log");
    m_daemon.setProcessEnvironment(environment);
    m_daemon.setStandardErrorFile(m_log);
    // The address goes to stdout once the daemon listens.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                    QStringLiteral("--address=unix:path=%1/bus").arg(folder),
                    QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(10000))
        return QStringLiteral("dbus-daemon does not start: %1").arg(m_daemon.errorString());
    // The address can arrive in pieces, so output accumulates until a full line is there. A daemon
    // that exits, or the 30 s deadline, ends the wait with the log as the reason.
    QByteArray printed;
    const QDeadlineTimer deadline(30000);
    while (!printed.contains('\n')) {
        if (m_daemon.state() == QProcess::NotRunning || deadline.hasExpired())
            return QStringLiteral("dbus-daemon did not listen: %1").arg(output());
        m_daemon.waitForReadyRead(50);
        printed += m_daemon.readAllStandardOutput();
    }
    // Only the first line is the address; anything printed after it is dropped.
    m_address = QString::fromUtf8(printed.left(printed.indexOf('\n'))).trimmed();
    return QString();
}

bool PrivateSessionBus::stop()
{
    // The address is cleared first, so it reads empty even when the daemon has to be killed.
    m_address.clear();
    if (m_daemon.state() == QProcess::NotRunning)
        return true;
    // SIGTERM gets 10 s. After that the daemon is killed, and false tells the caller it had to be
    // forced.
    m_daemon.terminate();
    if (m_daemon.waitForFinished(10000))
        return true;
    m_daemon.kill();
    m_daemon.waitForFinished(5000);
    return false;
}

QString PrivateSessionBus::output() const
{
    QFile log(m_log);
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}
