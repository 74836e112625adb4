#pragma once

#include "support/StandInHttpsServer.h"
#include "support/StandInWebSocketServer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class RQKXWebSocketAuthenticationParam;
class RQKXWebSocketSendDataResult;

// The KX speech-to-text socket (ws, or wss with TLS): each connection must start with
// an authentication frame (cmd 27, state 0, a sign that verifies against the key and
// secret, a salt of the current local time with the calendar year), then audio chunks
// (cmd 26) of `chunkSize` bytes with a shorter last one (and, streamed, a shorter first
// one), in order and each once, then the stop frame (state 1, signed afresh) and nothing
// after it. Replies are scripted.
class KxSpeechStandIn : public StandInWebSocketServer
{
    Q_OBJECT
public:
    explicit KxSpeechStandIn(bool secure = false,
                             TestCertificates::Server certificate = TestCertificates::Server::Trusted,
                             QObject* parent = nullptr);

    QString appKey;
    QString secret;
    QString lang = QStringLiteral("0");
    QString deviceId; // null: no deviceId member, "(null)" signed in its place
    QByteArray expectedAudio;
    // The size of every chunk but the last (the streaming client sends 1024).
    int chunkSize = 7440;
    // Audio streamed while it is captured: the first chunk may be shorter too (what was
    // captured by then), and the chunks follow the capture, a backlog at once, instead of
    // the upload's grid of 0.01 s (the tests check the stream's times themselves).
    bool streamed = false;
    // Called after each valid frame with its kind: "auth", "audio" or "stop".
    std::function<void(int connection, const QString& kind)> replyTo;

    // What the service does on one connection, for follow() (in place of `replyTo`).
    struct ConnectionScript
    {
        enum class At { FirstChunk, Stop };
        qint64 authCode = 8000;      // other than 8000: the authentication is refused, then a close
        At at = At::Stop;            // the frame the service answers with its results
        QStringList transcripts;     // one partial result each, the last one completing ...
        bool close = false;          // ... unless the service closes after them instead
        bool abort = false;          // closes by dropping the connection (no close handshake)
        int delayMs = 0;             // the results come this long after the frame
        bool stall = false;          // the service answers nothing after the authentication
        int idleCloseMs = 0;         // the service closes a connection this long after its open
        QStringList afterFinal = {}; // replies the service sends after its completing one anyway
    };
    // Connection n follows scripts[n], the last script every later connection.
    void follow(const QList<ConnectionScript>& scripts);

    QByteArray audioOf(int connection) const { return m_audio.value(connection); }
    QStringList kindsOf(int connection) const { return m_kinds.value(connection); }
    QStringList finalViolations() const;

    // The address lookup that leads a client here, exactly as the client must send it.
    static StandInHttpsServer::Expectation lookupRequest();

    // The authentication record a caller hands the client: lang and messageId "1008" only.
    static std::shared_ptr<RQKXWebSocketAuthenticationParam> authenticationRecord(const QString& lang);

    static QString authReply(qint64 code);
    static QString recognitionReply(qint64 code, const QString& transcript, qint64 completed);
    // A recognition frame as the service sends it; a null transcript or confidence is
    // left out of its content.
    static QJsonObject recognitionFrame(qint64 code, const QString& transcript, qint64 completed,
                                        const QString& confidence = QStringLiteral("0.9"));
    // The same frame decoded as the client decodes it.
    static std::shared_ptr<RQKXWebSocketSendDataResult>
    recognitionRecord(const QString& transcript, const QString& confidence, bool completed);

private:
    void checkFrame(int connection, const QString& text);
    void checkAuth(const QJsonObject& frame, qint64 state);

    QMap<int, QByteArray> m_audio;
    QMap<int, QStringList> m_kinds;
    QMap<int, QList<int>> m_chunkSizes;
};
