/*
 * Plays the KX speech service over a WebSocket for tests. Every text frame goes through
 * checkFrame(), which validates it, records its kind and audio per connection and then calls
 * replyTo. finalViolations() adds the checks that need a whole connection. follow() installs
 * replyTo and onOpen from a list of per-connection scripts, and the static helpers build the
 * records and frames that client and service exchange.
 */
#include "support/KxSpeechStandIn.h"

#include "services/net/JSONRecord.h"
#include "services/net/RQHttpManager.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationBody.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationBodyParam.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationParam.h"
#include "services/speech/kx/RQKXWebSocketSendDataResult.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>

KxSpeechStandIn::KxSpeechStandIn(bool secure, TestCertificates::Server certificate, QObject* parent)
    : StandInWebSocketServer(secure, certificate, parent)
{
    // The handshake check looks only at the request line: the socket must be opened on path / with
    // HTTP/1.1.
    checkHandshake = [](const QByteArray& head) {
        QStringList v;
        if (!head.startsWith("GET / HTTP/1.1\r\n"))
            v << QStringLiteral("request line: %1").arg(QString::fromLatin1(head.left(head.indexOf('\r'))));
        return v;
    };
    onText = [this](int connection, const QString& text) { checkFrame(connection, text); };
}

void KxSpeechStandIn::checkAuth(const QJsonObject& frame, qint64 state)
{
    // lrc defaults to -1, so a missing member fails instead of passing as 0; a size of 5 leaves
    // room for cmd, flags, lrc, sessionId and body only.
    if (frame.value(QStringLiteral("flags")).toInteger() != 16 ||
        frame.value(QStringLiteral("lrc")).toInteger(-1) != 0 ||
        frame.value(QStringLiteral("sessionId")).toInteger() != 100 || frame.size() != 5)
        addViolation(QStringLiteral("authentication frame header members"));
    const QJsonObject outer = frame.value(QStringLiteral("body")).toObject();
    const QJsonObject body = outer.value(QStringLiteral("body")).toObject();
    if (outer.size() != 1)
        addViolation(QStringLiteral("authentication body holds more than body"));
    const QString salt = body.value(QStringLiteral("salt")).toString();
    // The pattern enforces the exact digit layout that parsing alone would not; the salt is
    // compared with the local clock, not UTC, within two minutes either way.
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    const QDateTime when = QDateTime::fromString(salt, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!form.match(salt).hasMatch() || !when.isValid() ||
        qAbs(when.secsTo(QDateTime::currentDateTime())) > 120)
        addViolation(QStringLiteral("salt is not the local time now (calendar year): %1").arg(salt));
    if (body.value(QStringLiteral("appKey")).toString() != appKey)
        addViolation(QStringLiteral("appKey"));
    if (body.value(QStringLiteral("encoding")).toString() != QLatin1String("1"))
        addViolation(QStringLiteral("encoding"));
    if (body.value(QStringLiteral("lang")).toString() != lang)
        addViolation(QStringLiteral("lang"));
    if (body.value(QStringLiteral("messageId")).toString() != QLatin1String("1008"))
        addViolation(QStringLiteral("messageId"));
    // The state must be a JSON number equal to the expected one; a missing member reads as -1 and
    // fails.
    if (body.value(QStringLiteral("state")).toInteger(-1) != state ||
        !body.value(QStringLiteral("state")).isDouble())
        addViolation(QStringLiteral("state %1, not %2")
                         .arg(body.value(QStringLiteral("state")).toInteger())
                         .arg(state));
    // A null deviceId requires the member to be absent; any other value, the empty string too,
    // must be sent exactly.
    if (deviceId.isNull() ? body.contains(QStringLiteral("deviceId"))
                          : body.value(QStringLiteral("deviceId")).toString() != deviceId)
        addViolation(QStringLiteral("deviceId"));
    const QString device = deviceId.isNull() ? QStringLiteral("(null)") : deviceId;
    // The sign is the uppercase hex MD5 of appKey, the device (or "(null)"), the encoding "1",
    // lang, salt and secret run together: with appKey k, no deviceId, lang 0, salt S and secret s
    // it hashes "k(null)10Ss".
    const QString signing = appKey + device + QStringLiteral("1") + lang + salt + secret;
    const QString sign = QString::fromLatin1(
        QCryptographicHash::hash(signing.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
    if (body.value(QStringLiteral("sign")).toString() != sign)
        addViolation(QStringLiteral("sign does not verify"));
}

void KxSpeechStandIn::checkFrame(int connection, const QString& text)
{
    // operator[] creates the connection's list on its first frame, so an empty list means no valid
    // frame has been seen yet.
    QStringList& kinds = m_kinds[connection];
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    // A frame that is not an object is reported and not recorded, so it neither counts as a kind
    // nor reaches replyTo.
    if (!doc.isObject()) {
        addViolation(QStringLiteral("frame is not a JSON object"));
        return;
    }
    if (text.contains(QLatin1Char('\n')) || text.contains(QStringLiteral("\": ")))
        addViolation(QStringLiteral("frame is not compact JSON"));
    // A frame after stop is reported but still handled below.
    if (!kinds.isEmpty() && kinds.last() == QLatin1String("stop"))
        addViolation(QStringLiteral("frame after the stop frame"));
    const QJsonObject frame = doc.object();
    const qint64 cmd = frame.value(QStringLiteral("cmd")).toInteger();
    QString kind;
    if (cmd == 27) {
        const qint64 state = frame.value(QStringLiteral("body"))
                                 .toObject()
                                 .value(QStringLiteral("body"))
                                 .toObject()
                                 .value(QStringLiteral("state"))
                                 .toInteger(-1);
        // The first cmd 27 frame of a connection is the authentication with state 0; any later one
        // is taken as stop and must carry state 1, so a repeated authentication is reported twice.
        kind = kinds.isEmpty() ? QStringLiteral("auth") : QStringLiteral("stop");
        checkAuth(frame, kinds.isEmpty() ? 0 : 1);
        if (kind == QLatin1String("stop") && state != 1)
            addViolation(QStringLiteral("second authentication frame is not a stop frame"));
    } else if (cmd == 26) {
        kind = QStringLiteral("audio");
        if (kinds.isEmpty())
            addViolation(QStringLiteral("audio before the authentication frame"));
        // Audio frames carry sessionId 0, unlike the 100 of the authentication frames.
        if (frame.value(QStringLiteral("flags")).toInteger() != 16 ||
            frame.value(QStringLiteral("lrc")).toInteger(-1) != 0 ||
            frame.value(QStringLiteral("sessionId")).toInteger(-1) != 0 || frame.size() != 5)
            addViolation(QStringLiteral("audio frame header members"));
        const QJsonObject body = frame.value(QStringLiteral("body")).toObject();
        const QByteArray b64 = body.value(QStringLiteral("audiobuffer")).toString().toLatin1();
        const QByteArray audio = QByteArray::fromBase64(b64);
        // Re-encoding the decoded bytes must give back the sent text, which rejects line breaks,
        // the URL alphabet and missing padding that decoding alone lets through.
        if (audio.toBase64() != b64 || body.size() != 1)
            addViolation(QStringLiteral("audiobuffer is not standard one-line Base64"));
        if (audio.isEmpty() || audio.size() > chunkSize)
            addViolation(QStringLiteral("chunk of %1 bytes").arg(audio.size()));
        QList<int>& sizes = m_chunkSizes[connection];
        // Only the previous chunk is checked: it must have been full, unless it was the first
        // chunk of a streamed connection. With chunkSize 7440, any chunk after 7440 and 3000 is
        // reported; when streamed, a first chunk of 500 may be followed by full ones.
        const bool shortFirst = streamed && sizes.size() == 1;
        if (!sizes.isEmpty() && sizes.last() != chunkSize && !shortFirst)
            addViolation(QStringLiteral("a chunk follows a short chunk"));
        sizes << int(audio.size());
        m_audio[connection] += audio;
    } else {
        addViolation(QStringLiteral("frame with cmd %1").arg(cmd));
        return;
    }
    // The kind is recorded before replyTo runs, so a script sees the current frame in kindsOf().
    kinds << kind;
    if (replyTo)
        replyTo(connection, kind);
}

QStringList KxSpeechStandIn::finalViolations() const
{
    QStringList v = violations();
    for (auto it = m_kinds.begin(); it != m_kinds.end(); ++it) {
        if (!it.value().contains(QStringLiteral("audio")))
            continue;
        if (it.value().last() != QLatin1String("stop"))
            v << QStringLiteral("connection %1 ended without a stop frame").arg(it.key());
        if (m_audio.value(it.key()) != expectedAudio)
            v << QStringLiteral("connection %1 carried %2 audio bytes, not the %3 of the recording")
                     .arg(it.key())
                     .arg(m_audio.value(it.key()).size())
                     .arg(expectedAudio.size());
        // Audio frames are picked out of the connection's recorded frames by the compact text
        // "cmd":26.
        QList<Frame> audio;
        for (const Frame& f : framesOf(it.key()))
            if (f.text.contains(QStringLiteral("\"cmd\":26")))
                audio << f;
        // Unless streamed, more than two chunks must average at least 5 ms apart: 11 chunks need
        // 50 ms from first to last, as atNs counts nanoseconds.
        if (audio.size() > 2 && !streamed) {
            const qint64 span = audio.last().atNs - audio.first().atNs;
            if (span < qint64(audio.size() - 1) * 5'000'000)
                v << QStringLiteral("connection %1: %2 chunks within %3 ms")
                         .arg(it.key())
                         .arg(audio.size())
                         .arg(span / 1e6);
        }
    }
    return v;
}

StandInHttpsServer::Expectation KxSpeechStandIn::lookupRequest()
{
    StandInHttpsServer::Expectation e;
    e.method = "GET";
    e.target = "/websocket";
    // The User-Agent must be the one the client's HTTP manager announces.
    e.headers = {{"User-Agent", RQHttpManager::userAgent().toUtf8()}};
    e.absent = {"Authorization", "Cookie", "Content-Type"};
    e.body = QByteArray();
    return e;
}

std::shared_ptr<RQKXWebSocketAuthenticationParam> KxSpeechStandIn::authenticationRecord(const QString& lang)
{
    // Builds the three nested levels param->body->body and sets only lang and messageId; key,
    // secret, salt and sign stay unset.
    auto param = std::make_shared<RQKXWebSocketAuthenticationParam>();
    param->body = std::make_shared<RQKXWebSocketAuthenticationBodyParam>();
    param->body->body = std::make_shared<RQKXWebSocketAuthenticationBody>();
    param->body->body->lang = lang;
    param->body->body->messageId = QStringLiteral("1008");
    return param;
}

QString KxSpeechStandIn::authReply(qint64 code)
{
    const QJsonObject content{{QStringLiteral("code"), code}, {QStringLiteral("messageId"), "1008"}};
    // The content is itself serialized JSON, stored as a string under body.content.
    const QJsonObject reply{
        {QStringLiteral("body"),
         QJsonObject{{QStringLiteral("content"),
                      QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact))}}},
        {QStringLiteral("cmd"), 27},
        {QStringLiteral("flags"), 16},
        {QStringLiteral("sessionId"), 100}};
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

QString KxSpeechStandIn::recognitionReply(qint64 code, const QString& transcript, qint64 completed)
{
    return QString::fromUtf8(
        QJsonDocument(recognitionFrame(code, transcript, completed)).toJson(QJsonDocument::Compact));
}

QJsonObject KxSpeechStandIn::recognitionFrame(qint64 code, const QString& transcript, qint64 completed,
                                              const QString& confidence)
{
    QJsonObject content{{QStringLiteral("code"), code},
                        {QStringLiteral("messageId"), "1008"},
                        {QStringLiteral("lang"), "0"},
                        {QStringLiteral("completed"), completed}};
    // isNull(), not isEmpty(): an empty transcript or confidence is still sent, and only a null
    // one is left out.
    if (!transcript.isNull())
        content.insert(QStringLiteral("transcript"), transcript);
    if (!confidence.isNull())
        content.insert(QStringLiteral("confidence"), confidence);
    return QJsonObject{
        {QStringLiteral("body"),
         QJsonObject{{QStringLiteral("content"),
                      QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact))}}},
        {QStringLiteral("cmd"), 28},
        {QStringLiteral("flags"), 16},
        {QStringLiteral("sessionId"), 100},
        {QStringLiteral("bodyLength"), 1}};
}

std::shared_ptr<RQKXWebSocketSendDataResult>
KxSpeechStandIn::recognitionRecord(const QString& transcript, const QString& confidence, bool completed)
{
    return JSONRecord::decode<RQKXWebSocketSendDataResult>(
        recognitionFrame(0, transcript, completed ? 1 : 0, confidence));
}

void KxSpeechStandIn::follow(const QList<ConnectionScript>& scripts)
{
    // The index is clamped to the last script, so later connections repeat it; with no scripts it
    // is -1, and QList::value() returns a default script.
    const auto scriptOf = [scripts](int connection) {
        return scripts.value(qMin(connection, int(scripts.size()) - 1));
    };
    onOpen = [this, scriptOf](int connection) {
        closeWhenIdle(connection, scriptOf(connection).idleCloseMs);
    };
    replyTo = [this, scriptOf](int connection, const QString& kind) {
        const ConnectionScript script = scriptOf(connection);
        if (kind == QLatin1String("auth")) {
            sendText(connection, authReply(script.authCode));
            // 8000 is the accepted code; any other is sent and then the connection is ended,
            // abruptly when abort is set.
            if (script.authCode != 8000)
                endConnection(connection, script.abort);
            return;
        }
        // kinds already holds this frame, so a count of 1 picks the first audio chunk; later
        // chunks and the stop frame do nothing for a FirstChunk script.
        const bool due = script.at == ConnectionScript::At::FirstChunk
                             ? kind == QLatin1String("audio") && kindsOf(connection).count(kind) == 1
                             : kind == QLatin1String("stop");
        if (!due || script.stall)
            return;
        // The script is captured by value so a delayed answer can still use it after replyTo
        // returns.
        const auto answer = [this, connection, script] {
            for (qsizetype i = 0; i < script.transcripts.size(); ++i) {
                // Only the final transcript is marked completed, and none is when the script
                // closes instead: transcripts a and ab give completed 0, then 1.
                const bool last = !script.close && i + 1 == script.transcripts.size();
                sendText(connection, recognitionReply(0, script.transcripts.at(i), last ? 1 : 0));
            }
            for (const QString& text : script.afterFinal)
                sendText(connection, text);
            if (script.close)
                endConnection(connection, script.abort);
        };
        if (script.delayMs > 0)
            QTimer::singleShot(script.delayMs, this, answer);
        else
            answer();
    };
}
