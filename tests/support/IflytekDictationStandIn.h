#pragma once

#include "support/StandInWebSocketServer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

// The iFlytek dictation service over wss: it checks the signed query of each handshake
// from the raw request target (host, date, HMAC-SHA256 authorization), the Host header,
// and every frame of a connection (first frame with common and business, then data-only
// frames, sizes, statuses, nothing after the closing frame, the audio exactly once, the
// pacing). Replies are scripted through `replyTo`. The streaming shape is the same: a
// first frame of at most 8000 bytes (less when less was captured), middle frames of
// exactly 8000 bytes, the rest in the closing frame.
class IflytekDictationStandIn : public StandInWebSocketServer
{
    Q_OBJECT
public:
    explicit IflytekDictationStandIn(TestCertificates::Server certificate = TestCertificates::Server::Trusted,
                                     QObject* parent = nullptr);

    QString appId;
    QString apiKey;
    QString apiSecret;
    QString expectedLanguage = QStringLiteral("zh_cn");
    QString expectedAccent; // empty: no accent member
    int expectedPtt = 1;    // the streaming client takes it from the punctuation switch
    // The recording each connection that sends audio must carry, exactly once.
    QByteArray expectedAudio;
    // Called with (connection, status) after each valid frame; the script answers.
    std::function<void(int connection, int status)> replyTo;

    // What the service does on one connection, for follow() (in place of `replyTo`).
    struct ConnectionScript
    {
        enum class At { FirstFrame, ClosingFrame };
        At at = At::ClosingFrame;    // the frame the service answers
        int code = 0;                // other than 0: one error reply refusing the run, then a close
        QStringList words;           // one appended segment each, the last one final ...
        bool close = false;          // ... unless the service closes after them instead
        bool abort = false;          // closes by dropping the connection (no close handshake)
        int delayMs = 0;             // the answer comes this long after the frame
        bool stall = false;          // the service never answers
        int idleCloseMs = 0;         // the service closes a connection this long after its open
        QStringList afterFinal = {}; // replies the service sends after its final one anyway
    };
    // Connection n follows scripts[n], the last script every later connection.
    void follow(const QList<ConnectionScript>& scripts);

    // Per-connection audio, statuses and frame times, for the tests.
    QByteArray audioOf(int connection) const { return m_audio.value(connection); }
    QList<int> statusesOf(int connection) const { return m_statuses.value(connection); }
    // Checks the end of the exchange: each connection that sent audio ended with status 2
    // and carried exactly the expected audio; the pacing was plausible.
    QStringList finalViolations() const;

    static QString reply(int code, int status, const QString& word, int sn = 1);

private:
    QStringList checkHead(const QByteArray& head) const;
    void checkFrame(int connection, const QString& text);

    QMap<int, QByteArray> m_audio;
    QMap<int, QList<int>> m_statuses;
};
