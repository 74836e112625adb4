/*
 * Runs a TLS HTTP/1.1 server on the loopback address that answers from a script of (expectation,
 * reply) pairs. Each accepted socket does a server-side handshake with a test certificate.
 * readFrom buffers bytes until whole requests are there. handle records each request, takes the
 * next script entry, has verify note every difference as a violation, and has answer reply at once
 * or after a delay. Tests script the replies, call start, and point the client at hostSetting().
 */
#include "support/StandInHttpsServer.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>
#include <QTimer>

namespace {
// Name of the dynamic property on each socket that holds the bytes received but not yet parsed
// into a whole request.
const char* bufferProperty = "standInBuffer";
}

// Matching is case-insensitive and returns the first match. A missing header and a header with an
// empty value both give an empty array.
QByteArray StandInHttpsServer::Request::header(const QByteArray& name) const
{
    for (const auto& entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return QByteArray();
}

StandInHttpsServer::StandInHttpsServer(TestCertificates::Server certificate, QObject* parent)
    : QTcpServer(parent), m_certificate(certificate)
{
    // These headers may appear without an expectation naming them; they are stored in lower case
    // because verify compares lower-cased names.
    m_allowed = {"host", "connection", "accept-encoding", "content-length", "user-agent", "accept-language"};
}

StandInHttpsServer::~StandInHttpsServer()
{
    close();
}

bool StandInHttpsServer::start()
{
    // Port 0 lets the system pick a free port; hostSetting reads it back, so it only means
    // something after a successful start.
    return listen(QHostAddress::LocalHost, 0);
}

QString StandInHttpsServer::hostSetting() const
{
    return QStringLiteral("127.0.0.1:%1").arg(serverPort());
}

void StandInHttpsServer::expect(const Expectation& expectation, const Reply& reply)
{
    m_script.append({expectation, reply});
}

// From now on, whichever entry is the only one left is served for every further request without
// being removed, until clearScript. Entries before it are taken once each.
void StandInHttpsServer::expectRepeatedly(const Expectation& expectation, const Reply& reply)
{
    m_script.append({expectation, reply});
    m_repeatLast = true;
}

void StandInHttpsServer::clearScript()
{
    m_script.clear();
    m_repeatLast = false;
}

void StandInHttpsServer::allowHeaders(const QList<QByteArray>& names)
{
    for (const QByteArray& name : names)
        m_allowed.insert(name.toLower());
}

void StandInHttpsServer::incomingConnection(qintptr descriptor)
{
    // Counted before the descriptor is checked, so connections that fail to become sockets count
    // too.
    ++m_connections;
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        socket->deleteLater();
        return;
    }
    const TestCertificates& certificates = TestCertificates::instance();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificates.certificate(m_certificate));
    tls.setPrivateKey(certificates.key(m_certificate));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket->setSslConfiguration(tls);
    connect(socket, &QSslSocket::readyRead, this, [this, socket]() { readFrom(socket); });
    // The socket deletes itself once disconnected, so a delayed reply has to check that it still
    // exists (see handle).
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QAbstractSocket::errorOccurred, this,
            [this, socket](QAbstractSocket::SocketError error) {
                if (!socket->isEncrypted() && error != QAbstractSocket::RemoteHostClosedError)
                    ++m_failedHandshakes;
                else if (!socket->isEncrypted())
                    ++m_failedHandshakes;
            });
    socket->startServerEncryption();
}

void StandInHttpsServer::readFrom(QSslSocket* socket)
{
    // Bytes left from earlier reads come first. Take "POST /x HTTP/1.1\r\nContent-Length:
    // 3\r\n\r\nab": the head is complete but only 2 of the 3 body bytes are there. The loop breaks
    // and the whole buffer is kept for the next readyRead.
    QByteArray buffer = socket->property(bufferProperty).toByteArray() + socket->readAll();
    while (true) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            break;
        // Splitting at LF and trimming each line also removes the CR of a CRLF line end.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        Request request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() != 3 || requestLine.at(2) != "HTTP/1.1") {
            m_violations.append(
                QStringLiteral("malformed request line: %1").arg(QString::fromLatin1(lines.value(0))));
            socket->abort();
            return;
        }
        request.method = requestLine.at(0);
        request.target = requestLine.at(1);
        qint64 length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            // A line with no colon, or one that starts with a colon, is noted and skipped; parsing
            // of the request goes on.
            if (colon <= 0) {
                m_violations.append(
                    QStringLiteral("malformed header line: %1").arg(QString::fromLatin1(line)));
                continue;
            }
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        if (!request.header("Transfer-Encoding").isEmpty())
            m_violations.append(QStringLiteral("unexpected Transfer-Encoding %1")
                                    .arg(QString::fromLatin1(request.header("Transfer-Encoding"))));
        // A missing Content-Length reads as 0, which gives no body.
        length = request.header("Content-Length").toLongLong();
        if (buffer.size() < end + 4 + length)
            break; // the body is still on its way
        request.body = buffer.mid(end + 4, length);
        request.mainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        buffer.remove(0, end + 4 + length);
        // Stored before handle, because a reply may close the socket, and the loop then returns
        // without reaching the final store.
        socket->setProperty(bufferProperty, buffer);
        handle(socket, request);
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
    }
    socket->setProperty(bufferProperty, buffer);
}

void StandInHttpsServer::verify(const Expectation& expectation, const Request& request)
{
    const QString where = QStringLiteral("%1 %2: ").arg(QString::fromLatin1(request.method),
                                                        QString::fromLatin1(request.target));
    if (request.method != expectation.method)
        m_violations.append(
            where + QStringLiteral("method, expected %1").arg(QString::fromLatin1(expectation.method)));
    if (request.target != expectation.target)
        m_violations.append(
            where + QStringLiteral("target, expected %1").arg(QString::fromLatin1(expectation.target)));
    const QByteArray host = hostSetting().toLatin1();
    if (request.header("Host") != host)
        m_violations.append(
            where + QStringLiteral("Host is \"%1\"").arg(QString::fromLatin1(request.header("Host"))));
    QSet<QByteArray> named;
    // Each expected header must occur exactly once, matched case-insensitively by name, and carry
    // exactly the expected value. The names gathered in named are exempt from the
    // unexpected-header check below.
    for (const auto& header : expectation.headers) {
        named.insert(header.first.toLower());
        int count = 0;
        for (const auto& received : request.headers)
            count += received.first.compare(header.first, Qt::CaseInsensitive) == 0 ? 1 : 0;
        if (count != 1 || request.header(header.first) != header.second)
            m_violations.append(where + QStringLiteral("header %1 is \"%2\" (%3 times), expected \"%4\"")
                                            .arg(QString::fromLatin1(header.first),
                                                 QString::fromLatin1(request.header(header.first)))
                                            .arg(count)
                                            .arg(QString::fromLatin1(header.second)));
    }
    for (const QByteArray& name : expectation.absent) {
        named.insert(name.toLower());
        for (const auto& received : request.headers) {
            if (received.first.compare(name, Qt::CaseInsensitive) == 0)
                m_violations.append(
                    where + QStringLiteral("header %1 must be absent, got \"%2\"")
                                .arg(QString::fromLatin1(name), QString::fromLatin1(received.second)));
        }
    }
    // Any other header not on the allowed list is a violation, e.g. a Cookie header that neither
    // the expectation nor allowHeaders names.
    for (const auto& received : request.headers) {
        const QByteArray name = received.first.toLower();
        if (!named.contains(name) && !m_allowed.contains(name))
            m_violations.append(
                where + QStringLiteral("unexpected header %1: %2")
                            .arg(QString::fromLatin1(received.first), QString::fromLatin1(received.second)));
    }
    // The body is compared only when the expectation sets one.
    if (expectation.body && request.body != *expectation.body)
        m_violations.append(where +
                            QStringLiteral("body \"%1\", expected \"%2\"")
                                .arg(QString::fromUtf8(request.body), QString::fromUtf8(*expectation.body)));
    if (expectation.check) {
        for (const QString& problem : expectation.check(request))
            m_violations.append(where + problem);
    }
    if (!request.mainThread)
        m_violations.append(where + QStringLiteral("served off the main thread"));
}

void StandInHttpsServer::handle(QSslSocket* socket, const Request& request)
{
    m_requests.append(request);
    // With an empty script the request is still recorded and gets a 500 with no body.
    if (m_script.isEmpty()) {
        m_violations.append(
            QStringLiteral("request beyond the script: %1 %2")
                .arg(QString::fromLatin1(request.method), QString::fromLatin1(request.target)));
        socket->write("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    const auto [expectation, reply] =
        (m_repeatLast && m_script.size() == 1) ? m_script.first() : m_script.takeFirst();
    verify(expectation, request);
    if (reply.delayMs > 0) {
        // The socket may be deleted during the delay, since it deletes itself on disconnect; the
        // guard then skips the reply. The reply is captured by value.
        QPointer<QSslSocket> guarded(socket);
        QTimer::singleShot(reply.delayMs, this, [this, guarded, reply]() {
            if (guarded)
                answer(guarded, reply);
        });
        return;
    }
    answer(socket, reply);
}

void StandInHttpsServer::answer(QSslSocket* socket, const Reply& reply)
{
    switch (reply.action) {
    case Action::Close:
        socket->disconnectFromHost();
        return;
    case Action::Stall:
        // Nothing is written and the socket stays open, which leaves the client waiting.
        m_stalled.append(socket);
        return;
    case Action::Garbage:
        socket->write("\x01\x02 this is not HTTP \xff\xfe\r\n\r\n");
        socket->disconnectFromHost();
        return;
    case Action::CloseMidBody:
    case Action::Answer: {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
        if (!reply.contentType.isEmpty())
            head += "Content-Type: " + reply.contentType + "\r\n";
        for (const auto& header : reply.headers)
            head += header.first + ": " + header.second + "\r\n";
        if (reply.action == Action::CloseMidBody) {
            // Content-Length promises 100 bytes more than the body, and only half the body is
            // sent. A 10-byte body goes out as 5 bytes under "Content-Length: 110", and then the
            // connection closes.
            head += "Content-Length: " + QByteArray::number(reply.body.size() + 100) + "\r\n\r\n";
            socket->write(head + reply.body.left(reply.body.size() / 2));
            socket->flush();
            socket->disconnectFromHost();
            return;
        }
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
        socket->write(head + reply.body);
        return;
    }
    }
}
