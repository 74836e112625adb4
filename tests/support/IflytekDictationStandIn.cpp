/*
 * Emulates the dictation endpoint on a local WebSocket server and records every deviation from the
 * expected client protocol. The constructor hooks checkHead() into the handshake and checkFrame()
 * into each text message. checkFrame() accumulates each connection's audio and statuses, then
 * calls replyTo, which follow() can fill from per-connection scripts. finalViolations() adds
 * end-of-exchange checks to the violations collected along the way. The credentials, language and
 * audio are public fields the test sets before the client connects.
 */
#include "support/IflytekDictationStandIn.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>

IflytekDictationStandIn::IflytekDictationStandIn(TestCertificates::Server certificate, QObject* parent)
    : StandInWebSocketServer(true, certificate, parent)
{
    checkHandshake = [this](const QByteArray& head) { return checkHead(head); };
    onText = [this](int connection, const QString& text) { checkFrame(connection, text); };
}

QStringList IflytekDictationStandIn::checkHead(const QByteArray& head) const
{
    QStringList v;
    const QList<QByteArray> lines = head.split('\n');
    const QByteArray requestLine = lines.value(0).trimmed();
    // The query is read from the raw request line rather than from a URL class, so its exact
    // encoding can be checked.
    static const QRegularExpression line(QStringLiteral("^GET (/v2/iat)\\?([^ ]+) HTTP/1\\.1$"));
    const auto m = line.match(QString::fromLatin1(requestLine));
    if (!m.hasMatch())
        return {QStringLiteral("request line: %1").arg(QString::fromLatin1(requestLine))};
    const QString rawQuery = m.captured(2);
    QMap<QString, QString> query;
    for (const QString& pair : rawQuery.split(QLatin1Char('&'))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq < 0) {
            v << QStringLiteral("query pair without '=': %1").arg(pair);
            continue;
        }
        // A value may hold only unreserved characters and percent escapes; it is still decoded and
        // stored even when flagged.
        static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9\\-_.~%]*$"));
        if (!allowed.match(pair.mid(eq + 1)).hasMatch())
            v << QStringLiteral("query value not percent-encoded: %1").arg(pair.left(eq));
        query.insert(pair.left(eq), QUrl::fromPercentEncoding(pair.mid(eq + 1).toLatin1()));
    }
    // QMap keys come sorted, so this demands exactly these three names; a name given twice keeps
    // its last value.
    if (query.keys() != QStringList({"authorization", "date", "host"}))
        v << QStringLiteral("query members: %1").arg(query.keys().join(QLatin1Char(',')));
    const QString host = query.value(QStringLiteral("host"));
    if (host != hostSetting())
        v << QStringLiteral("host %1, not %2").arg(host, hostSetting());
    bool hostHeader = false;
    // The last Host line decides, and its value must equal the signed host byte for byte.
    for (const QByteArray& l : lines) {
        if (l.toLower().startsWith("host:"))
            hostHeader = l.mid(5).trimmed() == hostSetting().toLatin1();
    }
    if (!hostHeader)
        v << QStringLiteral("Host header differs from the signed host");
    const QString date = query.value(QStringLiteral("date"));
    // There is no space after the comma: a weekday name, a comma, the two-digit day, month, year,
    // time and GMT.
    static const QRegularExpression dateForm(QStringLiteral(
        "^(Mon|Tue|Wed|Thu|Fri|Sat|Sun),\\d{2} (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
        "\\d{4} \\d{2}:\\d{2}:\\d{2} GMT$"));
    if (!dateForm.match(date).hasMatch())
        v << QStringLiteral("date form: %1").arg(date);
    // Drops the " GMT" suffix and parses in the US English locale so that day and month names
    // match. It then reads the time as UTC, tolerating five minutes of skew either way.
    QDateTime when = QLocale(QLocale::English, QLocale::UnitedStates)
                         .toDateTime(date.chopped(4), QStringLiteral("ddd,dd MMM yyyy HH:mm:ss"));
    when.setTimeSpec(Qt::UTC);
    if (!when.isValid() || qAbs(when.secsTo(QDateTime::currentDateTimeUtc())) > 300)
        v << QStringLiteral("date not now: %1").arg(date);
    // In the raw query the comma must appear as %2C and the space after the day as %20, not as
    // '+'.
    if (!rawQuery.contains(QRegularExpression(QStringLiteral("date=[A-Za-z]{3}%2C\\d{2}%20"))))
        v << QStringLiteral("the encoded comma of the date is not directly followed by the day");

    // The signed text is the host, the date and the request line joined by newlines, signed with
    // HMAC-SHA256 under apiSecret and Base64-encoded.
    const QString signing = QStringLiteral("host: %1\ndate: %2\nGET /v2/iat HTTP/1.1").arg(host, date);
    const QByteArray signature =
        QMessageAuthenticationCode::hash(signing.toUtf8(), apiSecret.toUtf8(), QCryptographicHash::Sha256)
            .toBase64();
    const QString expected = QStringLiteral("api_key=\"%1\", algorithm=\"hmac-sha256\", headers=\"host date "
                                            "request-line\", signature=\"%2\"")
                                 .arg(apiKey, QString::fromLatin1(signature));
    const QByteArray authorization = query.value(QStringLiteral("authorization")).toLatin1();
    // Checking both directions means the value must be exactly the standard Base64 of the expected
    // string, not merely something that decodes to it.
    if (QByteArray::fromBase64(authorization) != expected.toUtf8() ||
        authorization != expected.toUtf8().toBase64())
        v << QStringLiteral("authorization does not verify");
    return v;
}

void IflytekDictationStandIn::checkFrame(int connection, const QString& text)
{
    // The connection's entry is created even when the frame is rejected below; an empty list left
    // this way is skipped by finalViolations().
    QList<int>& statuses = m_statuses[connection];
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject()) {
        addViolation(QStringLiteral("frame is not a JSON object"));
        return;
    }
    // Pretty-printed JSON shows up as a newline or as a space after a key's colon.
    if (text.contains(QLatin1Char('\n')) || text.contains(QStringLiteral("\": ")))
        addViolation(QStringLiteral("frame is not compact JSON"));
    const QJsonObject frame = doc.object();
    const QJsonObject data = frame.value(QStringLiteral("data")).toObject();
    const int status = data.value(QStringLiteral("status")).toInt(-1);
    const bool first = statuses.isEmpty();
    if (!statuses.isEmpty() && statuses.last() == 2)
        addViolation(QStringLiteral("frame after the closing frame"));
    if (first) {
        if (status != 0)
            addViolation(QStringLiteral("first frame status %1").arg(status));
        const QJsonObject common = frame.value(QStringLiteral("common")).toObject();
        if (common != QJsonObject{{QStringLiteral("app_id"), appId}})
            addViolation(QStringLiteral("common member wrong"));
        QJsonObject business{{QStringLiteral("language"), expectedLanguage},
                             {QStringLiteral("domain"), "iat"},
                             {QStringLiteral("ptt"), expectedPtt},
                             {QStringLiteral("dwa"), "wpgs"},
                             {QStringLiteral("vad_eos"), 10000}};
        if (!expectedAccent.isEmpty())
            business.insert(QStringLiteral("accent"), expectedAccent);
        if (frame.value(QStringLiteral("business")).toObject() != business)
            addViolation(
                QStringLiteral("business member: %1")
                    .arg(QString::fromUtf8(
                        QJsonDocument(frame.value(QStringLiteral("business")).toObject()).toJson())));
        if (frame.size() != 3)
            addViolation(QStringLiteral("first frame members"));
    } else {
        if (frame.size() != 1)
            addViolation(QStringLiteral("a later frame carries more than data"));
        if (status != 1 && status != 2)
            addViolation(QStringLiteral("later frame status %1").arg(status));
    }
    if (data.value(QStringLiteral("format")).toString() != QLatin1String("audio/L16;rate=16000") ||
        data.value(QStringLiteral("encoding")).toString() != QLatin1String("raw"))
        addViolation(QStringLiteral("format or encoding"));
    const QString audioText = data.value(QStringLiteral("audio")).toString();
    const QByteArray audio = QByteArray::fromBase64(audioText.toLatin1());
    // Re-encoding must reproduce the sent text, which rules out line breaks, missing padding and
    // the URL-safe alphabet.
    if (audio.toBase64() != audioText.toLatin1())
        addViolation(QStringLiteral("audio is not standard one-line Base64"));
    if (audio.size() > 8000)
        addViolation(QStringLiteral("frame of %1 bytes").arg(audio.size()));
    // Together: status 0 may carry 1 to 8000 bytes, status 1 exactly 8000, and status 2 anything
    // up to 8000, including none.
    if (status == 1 && audio.size() != 8000)
        addViolation(QStringLiteral("middle frame of %1 bytes").arg(audio.size()));
    if (status != 2 && audio.isEmpty())
        addViolation(QStringLiteral("frame without audio before the closing frame"));
    // Audio is appended even from frames with violations, so a resent chunk shows up as a mismatch
    // at the end.
    m_audio[connection] += audio;
    statuses << status;
    // Runs after every frame that parsed as a JSON object, whether or not it broke a rule.
    if (replyTo)
        replyTo(connection, status);
}

QStringList IflytekDictationStandIn::finalViolations() const
{
    QStringList v = violations();
    for (auto it = m_statuses.begin(); it != m_statuses.end(); ++it) {
        // A connection whose list stays empty sent no frame and is not judged.
        if (it.value().isEmpty())
            continue;
        if (it.value().last() != 2)
            v << QStringLiteral("connection %1 ended without a closing frame").arg(it.key());
        if (m_audio.value(it.key()) != expectedAudio)
            v << QStringLiteral("connection %1 carried %2 audio bytes, not the %3 of the recording")
                     .arg(it.key())
                     .arg(m_audio.value(it.key()).size())
                     .arg(expectedAudio.size());
        const QList<Frame> f = framesOf(it.key());
        if (f.size() > 1) {
            const qint64 span = f.last().atNs - f.first().atNs;
            // Gaps between frames must average at least 20 ms; for example, five frames need the
            // first and last at least 80 ms apart.
            if (span < qint64(f.size() - 1) * 20'000'000)
                v << QStringLiteral("connection %1: %2 frames within %3 ms")
                         .arg(it.key())
                         .arg(f.size())
                         .arg(span / 1e6);
        }
    }
    return v;
}

QString IflytekDictationStandIn::reply(int code, int status, const QString& word, int sn)
{
    const QJsonObject cw{{QStringLiteral("w"), word}};
    const QJsonObject ws{{QStringLiteral("bg"), 0}, {QStringLiteral("cw"), QJsonArray{cw}}};
    const QJsonObject result{{QStringLiteral("sn"), sn},     {QStringLiteral("ls"), status == 2},
                             {QStringLiteral("bg"), 0},      {QStringLiteral("ed"), 0},
                             {QStringLiteral("pgs"), "apd"}, {QStringLiteral("ws"), QJsonArray{ws}}};
    const QJsonObject data{{QStringLiteral("status"), status}, {QStringLiteral("result"), result}};
    const QJsonObject reply{{QStringLiteral("code"), code},
                            {QStringLiteral("sid"), "iat000001"},
                            {QStringLiteral("message"), code == 0 ? "success" : "error"},
                            {QStringLiteral("data"), data}};
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

void IflytekDictationStandIn::follow(const QList<ConnectionScript>& scripts)
{
    // Connection numbers past the list reuse its last script: with two scripts, connection 3
    // follows scripts[1]. An empty list yields a default-constructed script for every connection.
    const auto scriptOf = [scripts](int connection) {
        return scripts.value(qMin(connection, int(scripts.size()) - 1));
    };
    // Both hooks are replaced, so any replyTo set earlier is dropped.
    onOpen = [this, scriptOf](int connection) {
        closeWhenIdle(connection, scriptOf(connection).idleCloseMs);
    };
    replyTo = [this, scriptOf](int connection, int status) {
        const ConnectionScript script = scriptOf(connection);
        // A FirstFrame script answers on status 0 and a ClosingFrame script on status 2; any other
        // frame gets nothing.
        const bool due = script.at == ConnectionScript::At::FirstFrame ? status == 0 : status == 2;
        if (!due || script.stall)
            return;
        const auto answer = [this, connection, script] {
            if (script.code != 0) {
                // An error answer is a single status-2 reply with no word, after which the
                // connection ends whatever `close` says.
                sendText(connection, reply(script.code, 2, QString()));
                endConnection(connection, script.abort);
                return;
            }
            for (qsizetype i = 0; i < script.words.size(); ++i) {
                // Example: words {"a","b"} without close give sn 1 status 1 "a", then sn 2 status
                // 2 "b". With close, both carry status 1 and the connection ends instead. With no
                // words there is no result reply at all.
                const bool last = !script.close && i + 1 == script.words.size();
                sendText(connection, reply(0, last ? 2 : 1, script.words.at(i), int(i + 1)));
            }
            for (const QString& text : script.afterFinal)
                sendText(connection, text);
            if (script.close)
                endConnection(connection, script.abort);
        };
        // The timer is bound to this server, so a delayed answer is dropped if the server is
        // destroyed first.
        if (script.delayMs > 0)
            QTimer::singleShot(script.delayMs, this, answer);
        else
            answer();
    };
}
