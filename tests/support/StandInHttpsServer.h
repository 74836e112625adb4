#pragma once

#include "support/TestCertificates.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QTcpServer>

#include <functional>
#include <optional>

class QSslSocket;

// An HTTPS stand-in for a cloud service on 127.0.0.1, port 0. It answers from a script:
// each expect() adds one exchange, consumed in order. Every request is checked against
// its exchange: method, target (path and query), the headers named exactly, headers that
// must be absent, no header beyond the expected and the transport ones, the exact body,
// and an optional check of its own (signatures). Each mismatch is recorded in
// violations(), which a test asserts empty. A request beyond the script is a violation.
//
// Replies can answer normally, close without answering, stall (never answer), answer
// garbage instead of HTTP, or close in the middle of the body.
class StandInHttpsServer : public QTcpServer
{
    Q_OBJECT
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Request
    {
        QByteArray method;
        QByteArray target;
        Headers headers; // as received, names as sent
        QByteArray body;
        bool mainThread = true;
        QByteArray header(const QByteArray& name) const;
    };

    struct Expectation
    {
        QByteArray method;
        QByteArray target;
        Headers headers;                // each must be present with exactly this value
        QList<QByteArray> absent;       // each must be missing
        std::optional<QByteArray> body; // exact bytes
        // Further checks; answers the violations found (empty when the request is right).
        std::function<QStringList(const Request&)> check;
    };

    enum class Action { Answer, Close, Stall, Garbage, CloseMidBody };

    struct Reply
    {
        Reply(Action action = Action::Answer, int status = 200, QByteArray contentType = "application/json",
              QByteArray body = QByteArray(), Headers headers = Headers(), int delayMs = 0)
            : action(action), status(status), contentType(contentType), body(body), headers(headers),
              delayMs(delayMs)
        {
        }
        Action action;
        int status;
        QByteArray contentType;
        QByteArray body;
        Headers headers;
        int delayMs; // wait this long before answering
    };

    explicit StandInHttpsServer(TestCertificates::Server certificate = TestCertificates::Server::Trusted,
                                QObject* parent = nullptr);
    ~StandInHttpsServer() override;

    // Listens on 127.0.0.1 with a port chosen by the system.
    bool start();
    quint16 port() const { return serverPort(); }
    // "127.0.0.1:<port>", the host setting of a client of this server.
    QString hostSetting() const;

    void expect(const Expectation& expectation, const Reply& reply);
    // An exchange that answers every request from now on until clearScript(), for clients
    // that send a request again when the connection drops.
    void expectRepeatedly(const Expectation& expectation, const Reply& reply);
    void clearScript();
    // Headers every client sends that the expectations need not name.
    void allowHeaders(const QList<QByteArray>& names);

    QStringList violations() const { return m_violations; }
    QList<Request> requests() const { return m_requests; }
    // Exchanges of the script not yet used.
    int pendingExchanges() const { return int(m_script.size()); }
    // TLS handshakes that failed on the server side (a client that refused our certificate).
    int failedHandshakes() const { return m_failedHandshakes; }
    int connections() const { return m_connections; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void readFrom(QSslSocket* socket);
    void handle(QSslSocket* socket, const Request& request);
    void answer(QSslSocket* socket, const Reply& reply);
    void verify(const Expectation& expectation, const Request& request);

    TestCertificates::Server m_certificate;
    QList<QPair<Expectation, Reply>> m_script;
    bool m_repeatLast = false;
    QSet<QByteArray> m_allowed;
    QStringList m_violations;
    QList<Request> m_requests;
    QList<QSslSocket*> m_stalled;
    int m_failedHandshakes = 0;
    int m_connections = 0;
};
