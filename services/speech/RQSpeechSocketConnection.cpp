/*
 * Owns one websocket at a time and turns its Qt events into opened, failed or closed signals, and
 * forwards its text and pong frames. open() replaces any earlier socket and starts a time-out that
 * only a completed handshake stops. Text sent before the handshake waits in a queue until the
 * owner calls flushPending(). Every path that gives a socket up goes through detach(), which
 * disconnects the socket before aborting it, so the events of a socket being torn down never reach
 * the handlers.
 */
#include "services/speech/RQSpeechSocketConnection.h"

#include "services/net/RQTlsPolicy.h"

#include <QWebSocket>

RQSpeechSocketConnection::RQSpeechSocketConnection(QObject* parent) : QObject(parent)
{
    m_openTimer.setSingleShot(true);
    connect(&m_openTimer, &QTimer::timeout, this, &RQSpeechSocketConnection::onOpenTimeout);
}

void RQSpeechSocketConnection::open(const QUrl& url, bool secure, int timeoutMs)
{
    // Cuts the previous socket off first, so its late events cannot be taken for those of the new
    // one.
    detach();
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    if (secure)
        socket->setSslConfiguration(RQTlsPolicy::configuration());
    connect(socket, &QWebSocket::connected, this, &RQSpeechSocketConnection::onConnected);
    connect(socket, &QWebSocket::textMessageReceived, this, &RQSpeechSocketConnection::textReceived);
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            &RQSpeechSocketConnection::onError);
    connect(socket, &QWebSocket::disconnected, this, &RQSpeechSocketConnection::onDisconnected);
    connect(socket, &QWebSocket::pong, this,
            [this](quint64, const QByteArray& payload) { Q_EMIT pongReceived(payload); });
    m_socket = socket;
    m_opened = false;
    // The timer starts before open(), so the time-out covers the lookup, TLS and the websocket
    // handshake together.
    m_openTimer.start(timeoutMs);
    socket->open(url);
}

void RQSpeechSocketConnection::detach()
{
    m_openTimer.stop();
    if (!m_socket)
        return;
    QWebSocket* old = m_socket;
    m_socket = nullptr;
    // Disconnecting before abort() keeps the abort's own disconnected or error signal from
    // re-entering this object; deleteLater() is used because this may run inside one of that
    // socket's own signals.
    QObject::disconnect(old, nullptr, this, nullptr);
    old->abort();
    old->deleteLater();
}

void RQSpeechSocketConnection::send(const QString& text)
{
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->sendTextMessage(text);
    else
        m_pending << text;
}

void RQSpeechSocketConnection::flushPending()
{
    // Copied and cleared first, so each queued frame is sent at most once and is dropped if the
    // socket is already gone.
    const QStringList pending = m_pending;
    m_pending.clear();
    if (!m_socket)
        return; // the owner gave the socket up while handling its open event
    for (const QString& text : pending)
        m_socket->sendTextMessage(text);
}

void RQSpeechSocketConnection::onOpenTimeout()
{
    if (!m_socket || m_socket->state() == QAbstractSocket::ConnectedState)
        return;
    detach();
    Q_EMIT failed(RQError(RQError::Domain::Transport, QAbstractSocket::SocketTimeoutError,
                          QStringLiteral("Timeout Connecting to Server")));
}

void RQSpeechSocketConnection::onConnected()
{
    m_openTimer.stop();
    m_opened = true;
    Q_EMIT opened();
}

void RQSpeechSocketConnection::onError(QAbstractSocket::SocketError code)
{
    if (m_opened && code == QAbstractSocket::RemoteHostClosedError) {
        // The service closed the opened socket; Qt reports that as this error or as a
        // disconnect, whichever it notices first. Either way it is a close.
        onDisconnected();
        return;
    }
    // The error text is read before detach(), which schedules the socket's deletion.
    const QString text = m_socket ? m_socket->errorString() : QString();
    detach();
    Q_EMIT failed(RQError(RQError::Domain::Transport, static_cast<int>(code), text));
}

void RQSpeechSocketConnection::onDisconnected()
{
    if (!m_opened && m_socket) {
        // The opening itself failed (refused, TLS, handshake): a connection failure.
        const QAbstractSocket::SocketError code = m_socket->error();
        // An opening that failed with the code unknown is reported as a refusal; because m_opened
        // is false, onError() then takes the failure path rather than the close path.
        onError(code == QAbstractSocket::UnknownSocketError ? QAbstractSocket::ConnectionRefusedError : code);
        return;
    }
    const QString reason = m_socket ? m_socket->closeReason() : QString();
    detach();
    Q_EMIT closed(reason);
}
