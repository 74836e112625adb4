/*
 * Base of a streaming socket client. The constructor routes the connection's events to the
 * subclass hooks and turns the stream's reply time-out into a failure. Every ending goes through
 * finish(), which asks m_stream.end() and calls the callback only when that reports the stream was
 * live, so a stream reports at most one end. deliver() passes intermediate replies on without
 * ending anything. closeWebSocket() ends the stream silently, so a later finish() or failStream()
 * reports nothing.
 */
#include "services/speech/RQStreamingSocket.h"

#include <QAbstractSocket>
#include <QLoggingCategory>

#include <utility>

// Shared by every instance; the testing setter changes it for all of them.
int RQStreamingSocket::s_openTimeoutMs = 60000;

RQStreamingSocket::RQStreamingSocket(const QLoggingCategory& log, QObject* parent)
    : QObject(parent), m_stream(m_connection)
{
    connect(&m_connection, &RQSpeechSocketConnection::opened, this, [this] { onOpened(); });
    connect(&m_connection, &RQSpeechSocketConnection::textReceived, this,
            [this](const QString& message) { onTextMessage(message); });
    connect(&m_connection, &RQSpeechSocketConnection::failed, this,
            [this](const RQError& error) { onFailed(error); });
    connect(&m_connection, &RQSpeechSocketConnection::closed, this,
            [this](const QString& reason) { onClosed(reason); });
    // The log category is captured by reference, so it must outlive this object.
    connect(&m_connection, &RQSpeechSocketConnection::pongReceived, this, [&log](const QByteArray& payload) {
        qCInfo(log).noquote() << QStringLiteral("didReceivePong----%1").arg(QString::fromUtf8(payload));
    });
    connect(&m_stream, &RQSpeechStream::replyTimedOut, this, [this, &log] {
        qCWarning(log) << "no final reply from the service";
        // Goes through finish(), so a time-out that arrives after the stream has ended reports
        // nothing.
        failStream(RQError(RQError::Domain::Transport, QAbstractSocket::SocketTimeoutError,
                           QStringLiteral("The service sent no final reply")));
    });
}

void RQStreamingSocket::setOpenTimeoutForTesting(int milliseconds)
{
    s_openTimeoutMs = milliseconds;
}

// Flag 1 with the error wrapped in the QVariant, as the callback's failure shape.
void RQStreamingSocket::failStream(const RQError& error)
{
    finish(1, QVariant::fromValue(error));
}

void RQStreamingSocket::closeWebSocket()
{
    m_stream.end();
}

void RQStreamingSocket::finish(int flag, const QVariant& object)
{
    if (!m_stream.end())
        return;                           // the stream has ended already
    const Callback callback = m_callback; // the callback may start the next stream
    if (callback)
        callback(flag, object);
}

void RQStreamingSocket::deliver(int flag, const QVariant& object) const
{
    const Callback callback = m_callback; // the callback may start the next stream
    if (callback)
        callback(flag, object);
}
