/*
 * Accepts TCP or TLS connections itself and reads each handshake head before any websocket code
 * sees it. It records and checks each head, then, by the handshake setting, leaves the socket
 * silent, refuses it with 401, or hands it to an internal QWebSocketServer that never listens and
 * only upgrades the sockets given to it. Upgraded sockets are numbered in the order their
 * handshakes complete, and that index names the connection in frames, callbacks and the send and
 * close calls. Text frames are stamped with the time since start(), and binary frames are recorded
 * as violations.
 */
#include "support/StandInWebSocketServer.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QWebSocket>

// The internal websocket server runs in non-secure mode because any TLS is already ended by the
// QSslSocket made in incomingConnection, so it only ever sees plaintext.
StandInWebSocketServer::StandInWebSocketServer(bool secure, TestCertificates::Server certificate,
                                               QObject* parent)
    : QTcpServer(parent), m_secure(secure), m_certificate(certificate),
      m_ws(QStringLiteral("stand-in"), QWebSocketServer::NonSecureMode)
{
    // adopt drains every connection whose upgrade the internal server has finished.
    connect(&m_ws, &QWebSocketServer::newConnection, this, &StandInWebSocketServer::adopt);
}

StandInWebSocketServer::~StandInWebSocketServer()
{
    // Handlers are cut before the abort so the disconnected signal cannot bump counters while the
    // server is being destroyed; the QPointer check skips sockets already deleted.
    for (const auto& socket : m_sockets) {
        if (socket) {
            QObject::disconnect(socket, nullptr, this, nullptr);
            socket->abort();
        }
    }
}

bool StandInWebSocketServer::start()
{
    // Frame times are measured from here, so start() must come before any frame arrives.
    m_clock.start();
    // Port 0 lets the system pick a free port, which hostSetting reports.
    return listen(QHostAddress::LocalHost, 0);
}

QString StandInWebSocketServer::hostSetting() const
{
    return QStringLiteral("127.0.0.1:%1").arg(serverPort());
}

void StandInWebSocketServer::incomingConnection(qintptr descriptor)
{
    // Counted before setup, so a descriptor that cannot be adopted still counts as a TCP
    // connection.
    ++m_tcpConnections;
    QTcpSocket* socket;
    if (m_secure) {
        auto* ssl = new QSslSocket(this);
        if (!ssl->setSocketDescriptor(descriptor)) {
            delete ssl;
            return;
        }
        const TestCertificates& certificates = TestCertificates::instance();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(certificates.certificate(m_certificate));
        tls.setPrivateKey(certificates.key(m_certificate));
        // The server asks the client for no certificate.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        ssl->setSslConfiguration(tls);
        // Once encryption starts, readyRead reports decrypted bytes, so readHead sees the plain
        // HTTP head for both ws and wss.
        ssl->startServerEncryption();
        socket = ssl;
    } else {
        socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
    }
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readHead(socket); });
    // Until handOver, the socket deletes itself when the client leaves.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void StandInWebSocketServer::readHead(QTcpSocket* socket)
{
    // peek leaves the bytes in the socket, so the websocket server later reads the whole handshake
    // itself.
    const QByteArray head = socket->peek(socket->bytesAvailable());
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        // A head over 64 KiB with no blank line is a violation and ends the connection; a shorter
        // partial head waits for more data.
        if (head.size() > 65536) {
            addViolation(QStringLiteral("handshake head without an end"));
            socket->abort();
        }
        return;
    }
    // Later bytes must not run readHead again; in the Never case they simply stay buffered.
    QObject::disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    // Keeps the request line and headers with the last header's CRLF but not the blank line: for
    // "GET / HTTP/1.1\r\nHost: a\r\n\r\n" end is 23, and the head is the first 25 bytes.
    const QByteArray request = head.left(end + 2);
    m_heads << request;
    if (checkHandshake)
        m_violations << checkHandshake(request);
    switch (handshake) {
    case Handshake::Never:
        return; // the socket stays open and silent
    case Handshake::Refuse:
        // Consumes the head, blank line included, before answering.
        socket->read(end + 4);
        socket->write("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    case Handshake::Slow:
        // The QPointer skips the hand-over if the client left during the delay and the socket was
        // deleted.
        QTimer::singleShot(handshakeDelayMs, this, [this, socket = QPointer<QTcpSocket>(socket)] {
            if (socket)
                handOver(socket);
        });
        return;
    case Handshake::Complete:
        handOver(socket);
        return;
    }
}

void StandInWebSocketServer::handOver(QTcpSocket* socket)
{
    // Removes the self-deletion on disconnect set up in incomingConnection, leaving the socket's
    // end to the websocket server that now holds it.
    QObject::disconnect(socket, nullptr, socket, nullptr);
    m_ws.handleConnection(socket);
    // The head is already buffered: let the websocket server see it.
    Q_EMIT socket->readyRead();
}

void StandInWebSocketServer::adopt()
{
    while (QWebSocket* socket = m_ws.nextPendingConnection()) {
        // m_sockets only grows, so the index a lambda captures stays valid; a deleted socket
        // leaves a null QPointer in its slot.
        const int index = int(m_sockets.size());
        m_sockets << socket;
        // Parented to this server, so any remaining sockets go with it.
        socket->setParent(this);
        ++m_opened;
        connect(socket, &QWebSocket::textMessageReceived, this, [this, index](const QString& text) {
            m_frames << Frame{index, text, m_clock.nsecsElapsed()};
            if (onText)
                onText(index, text);
        });
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, index](const QByteArray&) {
            addViolation(QStringLiteral("binary frame on %1").arg(index));
        });
        // Counts each disconnected signal of an upgraded socket, whichever side ended it.
        connect(socket, &QWebSocket::disconnected, this, [this] { ++m_closedByClient; });
        if (onOpen)
            onOpen(index);
    }
}

QList<StandInWebSocketServer::Frame> StandInWebSocketServer::framesOf(int connection) const
{
    QList<Frame> out;
    // Frames keep their arrival order.
    for (const Frame& f : m_frames)
        if (f.connection == connection)
            out << f;
    return out;
}

void StandInWebSocketServer::sendText(int connection, const QString& text)
{
    // Out-of-range indices and deleted sockets are ignored; closeConnection and abortConnection
    // use the same guard.
    if (connection >= 0 && connection < m_sockets.size() && m_sockets[connection])
        m_sockets[connection]->sendTextMessage(text);
}

void StandInWebSocketServer::closeConnection(int connection, int code, const QString& reason)
{
    if (connection >= 0 && connection < m_sockets.size() && m_sockets[connection])
        m_sockets[connection]->close(static_cast<QWebSocketProtocol::CloseCode>(code), reason);
}

void StandInWebSocketServer::abortConnection(int connection)
{
    if (connection >= 0 && connection < m_sockets.size() && m_sockets[connection])
        m_sockets[connection]->abort();
}

void StandInWebSocketServer::endConnection(int connection, bool abort)
{
    if (!abort) {
        closeConnection(connection);
        return;
    }
    // A moment later, so that what was sent before is on the wire (an abort discards what
    // is still buffered).
    QTimer::singleShot(50, this, [this, connection] { abortConnection(connection); });
}

void StandInWebSocketServer::closeWhenIdle(int connection, int ms)
{
    // A zero or negative delay schedules nothing; the index is checked only when the timer fires.
    if (ms > 0)
        QTimer::singleShot(ms, this, [this, connection] { closeConnection(connection); });
}
