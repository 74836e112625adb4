/*
 * Starts Xvfb on a display number that the server chooses itself, and points DISPLAY at it. On
 * destruction it stops the server and puts DISPLAY back as it was found, unsetting it when the
 * saved value is null.
 */
#include "support/XvfbServer.h"

#include <QDeadlineTimer>

XvfbServer::~XvfbServer()
{
    // The server is asked to terminate first. It is killed only if it has not exited within three
    // seconds.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
    // DISPLAY is changed back only when start set it.
    if (!m_display.isEmpty()) {
        if (m_savedDisplay.isNull())
            qunsetenv("DISPLAY");
        else
            qputenv("DISPLAY", m_savedDisplay);
    }
}

bool XvfbServer::start(const QString& screen)
{
    m_savedDisplay = qgetenv("DISPLAY");
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardErrorFile(QProcess::nullDevice());
    // -displayfd 1: the server picks a free display and writes its number to stdout.
    m_process.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                     QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                     QStringLiteral("-noreset")});
    if (!m_process.waitForStarted(5000))
        return false;
    QByteArray out;
    QDeadlineTimer deadline(30000);
    // Reads stdout until a whole line arrives. It gives up if the server exits or 30 seconds pass.
    while (!out.contains('\n') && !deadline.hasExpired()) {
        if (m_process.state() == QProcess::NotRunning)
            return false;
        m_process.waitForReadyRead(200);
        out += m_process.readAllStandardOutput();
    }
    // The line holds the display number: "1\n" becomes ":1".
    const QByteArray number = out.trimmed();
    if (number.isEmpty())
        return false;
    m_display = ":" + number;
    qputenv("DISPLAY", m_display);
    return true;
}
