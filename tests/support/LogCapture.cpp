/*
 * Installs a static Qt message handler that appends each message, under a mutex, to the one live
 * capture and then forwards it to the previous handler. The global pointer links the static
 * callback to the instance.
 */
#include "support/LogCapture.h"

#include <QMutexLocker>

namespace {
LogCapture* g_capture = nullptr;
}

LogCapture::LogCapture()
{
    Q_ASSERT(!g_capture);
    g_capture = this;
    m_previous = qInstallMessageHandler(&LogCapture::record);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    g_capture = nullptr;
}

void LogCapture::record(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    LogCapture* capture = g_capture;
    // A message that arrives while no capture is live is neither recorded nor forwarded.
    if (!capture)
        return;
    {
        QMutexLocker lock(&capture->m_mutex);
        capture->m_lines << QStringLiteral("%1: %2").arg(QString::fromLatin1(context.category), message);
    }
    if (capture->m_previous)
        capture->m_previous(type, context, message);
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

QStringList LogCapture::linesWith(const QString& text) const
{
    return lines().filter(text);
}
