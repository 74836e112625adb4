#pragma once

#include "support/TestCertificates.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QWebSocketServer>

#include <functional>

class QTcpSocket;
class QWebSocket;

// A websocket stand-in on 127.0.0.1, port 0, plain (ws) or TLS (wss with a test
// certificate). It keeps the raw request head of every handshake (so tests check the
// request target byte for byte) and every text frame with its arrival time, and lets the
// test script the other side: replies, closes, aborts, garbage, a handshake that never
// completes or completes late, a handshake refused with an HTTP status.
class StandInWebSocketServer : public QTcpServer
{
    Q_OBJECT
public:
    enum class Handshake { Complete, Never, Slow, Refuse };

    struct Frame
    {
        int connection;
        QString text;
        qint64 atNs; // since start()
    };

    explicit StandInWebSocketServer(bool secure,
                                    TestCertificates::Server certificate = TestCertificates::Server::Trusted,
                                    QObject* parent = nullptr);
    ~StandInWebSocketServer() override;

    bool start();
    QString hostSetting() const;

    Handshake handshake = Handshake::Complete;
    int handshakeDelayMs = 0;
    // Called with each handshake's raw head (request line and headers); answers violations.
    std::function<QStringList(const QByteArray& head)> checkHandshake;
    // Called for each text frame after it is recorded.
    std::function<void(int connection, const QString& text)> onText;
    // Called when a connection's handshake has completed.
    std::function<void(int connection)> onOpen;

    void sendText(int connection, const QString& text);
    void closeConnection(int connection, int code = 1000, const QString& reason = QString());
    void abortConnection(int connection);
    // Closes a connection with the close handshake, or drops it.
    void endConnection(int connection, bool abort);
    // Closes a connection `ms` after now; nothing for 0.
    void closeWhenIdle(int connection, int ms);

    void addViolation(const QString& text) { m_violations << text; }
    QStringList violations() const { return m_violations; }
    QList<QByteArray> handshakes() const { return m_heads; }
    QList<Frame> frames() const { return m_frames; }
    QList<Frame> framesOf(int connection) const;
    int tcpConnections() const { return m_tcpConnections; }
    int openedConnections() const { return m_opened; }
    int closedByClient() const { return m_closedByClient; }
    qint64 elapsedNs() const { return m_clock.nsecsElapsed(); }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void readHead(QTcpSocket* socket);
    void handOver(QTcpSocket* socket);
    void adopt();

    bool m_secure;
    TestCertificates::Server m_certificate;
    QWebSocketServer m_ws;
    QElapsedTimer m_clock;
    QMap<QTcpSocket*, QByteArray> m_heads_pending;
    QList<QByteArray> m_heads;
    QList<QPointer<QWebSocket>> m_sockets;
    QList<Frame> m_frames;
    QStringList m_violations;
    int m_tcpConnections = 0;
    int m_opened = 0;
    int m_closedByClient = 0;
};
