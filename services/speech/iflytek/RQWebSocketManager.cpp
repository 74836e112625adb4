/*
 * Drives one dictation run over a signed socket connection: it signs the URL, sends the audio as
 * frames and turns the service's replies into results for the run's callback. A run starts with
 * connectWithDictationParam(), which begins m_run and opens the connection. sendMessage() hands
 * over a whole recording, which goes out as a first frame, then one middle frame per pacer tick,
 * then a last frame. The streaming form instead takes frames the caller has already cut, through
 * sendFirstAudioData(), sendMiddleAudioData() and sendEndAudioData(). m_run decides whether a
 * reply, close or failure still belongs to the current run, and the comments below tie a close
 * while audio is due to a fresh connection and a restart of the recording.
 */
#include "services/speech/iflytek/RQWebSocketManager.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "services/net/RQParamTools.h"
#include "services/net/ServiceSettings.h"
#include "services/speech/iflytek/RQDictationUploadBusinessParam.h"
#include "services/speech/iflytek/RQDictationUploadCommonParam.h"
#include "services/speech/iflytek/RQDictationUploadDataParam.h"
#include "services/speech/iflytek/RQDictationUploadParam.h"
#include "services/support/RQVexoLogManager.h"

#include <QJsonDocument>

#include <QJsonParseError>
#include <QLocale>
#include <QLoggingCategory>
#include <QTimeZone>
#include <QTimer>

#include <utility>

Q_LOGGING_CATEGORY(lcIat, "vexo.iat")

namespace {
// Largest frame in bytes. A recording of up to 7999 bytes goes out whole in the first frame.
constexpr int kFrameSize = 8000;
// The gap the pacer keeps between ticks; each tick sends one frame through sendData().
constexpr int kFrameIntervalMs = 40;
// Posted for socket failures and undecodable replies. kCodeNotification is posted instead, with an
// "object" entry, for decoded replies that carry a nonzero code.
const QString kErrorNotification = QStringLiteral("WebSocketErrorNSNotificationCenter");
const QString kCodeNotification = QStringLiteral("WebSocketErrorWithCodeNSNotificationCenter");
} // namespace

// Shared by every instance and passed to each open of the connection.
int RQWebSocketManager::s_openTimeoutMs = 60000;

RQWebSocketManager* RQWebSocketManager::webSocketManager()
{
    // Created on the main thread on first use; a function-local static is thread-safe.
    static RQWebSocketManager* instance = new RQWebSocketManager();
    return instance;
}

RQWebSocketManager::RQWebSocketManager(QObject* parent)
    : QObject(parent), m_pacer(kFrameIntervalMs), m_run(m_connection, m_pacer, [this] { openConnection(); })
{
    connect(&m_connection, &RQSpeechSocketConnection::opened, this, &RQWebSocketManager::onConnected);
    connect(&m_connection, &RQSpeechSocketConnection::textReceived, this, &RQWebSocketManager::onTextMessage);
    connect(&m_connection, &RQSpeechSocketConnection::failed, this, &RQWebSocketManager::failConnection);
    connect(&m_connection, &RQSpeechSocketConnection::closed, this, &RQWebSocketManager::onClosed);
    connect(&m_connection, &RQSpeechSocketConnection::pongReceived, this, &RQWebSocketManager::onPong);
    connect(&m_pacer, &RQSpeechFramePacer::tick, this, &RQWebSocketManager::sendData);
    connect(&m_run, &RQSpeechRun::restarted, this, &RQWebSocketManager::runRestarted);
}

void RQWebSocketManager::setOpenTimeoutForTesting(int milliseconds)
{
    s_openTimeoutMs = milliseconds;
}

// The English US locale keeps day and month names in English whatever the system locale is. This
// exact text is both signed and sent in the query, so the two must match.
QString RQWebSocketManager::getTimeFor(const QDateTime& moment)
{
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(moment.toUTC(), QStringLiteral("ddd,dd MMM yyyy HH:mm:ss 'GMT'"));
}

QString RQWebSocketManager::getTime()
{
    return getTimeFor(QDateTime::currentDateTimeUtc());
}

// Reads the text as system local time and returns it in UTC with a fixed +0000 suffix. Text that
// does not match the format gives an empty string.
QString RQWebSocketManager::getUTCFormateLocalDate(const QString& local)
{
    QDateTime moment = QDateTime::fromString(local, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!moment.isValid())
        return QString();
    moment.setTimeZone(QTimeZone::systemTimeZone());
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + QStringLiteral("+0000");
}

// Host, date and request line are joined by single newlines with no trailing newline, and the
// request line names the same /v2/iat path as the URL.
QString RQWebSocketManager::signingText(const QString& host, const QString& date)
{
    return QStringLiteral("host: ") + host + QStringLiteral("\ndate: ") + date +
           QStringLiteral("\nGET /v2/iat HTTP/1.1");
}

// Non-string values are skipped. Keys and values are percent-encoded with only letters, digits and
// "-_.~" left as they are, so the "=" and "+" of the base64 authorization become %3D and %2B.
// Pairs follow QJsonObject's sorted key order.
QString RQWebSocketManager::createParams(const QJsonObject& dictionary)
{
    static const QByteArray keep = "-_.~";
    QStringList pairs;
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
        if (!it.value().isString())
            continue;
        const QByteArray name = it.key().toUtf8().toPercentEncoding(keep);
        const QByteArray value = it.value().toString().toUtf8().toPercentEncoding(keep);
        pairs << QStringLiteral("%1=%2").arg(QString::fromLatin1(name), QString::fromLatin1(value));
    }
    return pairs.join(QLatin1Char('&'));
}

// missing must be non-null and is always written. When any of the four settings is absent, it
// holds that error and the result is empty. Otherwise param gets host, date and authorization, and
// the wss URL carries them in its query.
std::optional<QUrl> RQWebSocketManager::signedUrl(RQDictationWebSocketParam& param,
                                                  const ServiceSettings& settings, RQError* missing)
{
    *missing =
        settings.requireSettings({QStringLiteral("iflytek/iat_host"), QStringLiteral("iflytek/app_id"),
                                  QStringLiteral("iflytek/api_key"), QStringLiteral("iflytek/api_secret")},
                                 QStringLiteral("the dictation connection"));
    if (!missing->isNull())
        return std::nullopt;
    const QString host = settings.value(QStringLiteral("iflytek/iat_host"));
    const QString date = getTime();
    // HMAC-SHA256 of signingText() with the API secret. The authorization is then base64 of the
    // whole api_key/algorithm/headers/signature line.
    const QString signature = RQParamTools::hmacSHA256WithSecret(
        settings.credential(QStringLiteral("iflytek/api_secret")), signingText(host, date));
    param.host = host;
    param.date = date;
    param.authorization = RQParamTools::base64EncodeString(
        QStringLiteral("api_key=\"%1\", algorithm=\"hmac-sha256\", headers=\"host date request-line\", "
                       "signature=\"%2\"")
            .arg(settings.credential(QStringLiteral("iflytek/api_key")), signature));
    QJsonObject query;
    query.insert(QStringLiteral("host"), param.host);
    query.insert(QStringLiteral("date"), param.date);
    query.insert(QStringLiteral("authorization"), param.authorization);
    const QString url = QStringLiteral("%1?%2").arg(
        QStringLiteral("wss://") + host + QStringLiteral("/v2/iat"), createParams(query));
    // Only host and date are logged; the authorization stays out of the log.
    QJsonObject logged;
    logged.insert(QStringLiteral("host"), param.host);
    logged.insert(QStringLiteral("date"), param.date);
    RQVexoLogManager::setLogWithLog(
        QStringLiteral("XFWebSocket鉴权参数-------%1")
            .arg(QString::fromUtf8(QJsonDocument(logged).toJson(QJsonDocument::Compact))));

    // The query text is already percent-encoded, so it is parsed as encoded rather than encoded
    // again.
    return QUrl::fromEncoded(url.toUtf8(), QUrl::StrictMode);
}

void RQWebSocketManager::connectWithDictationParam(std::shared_ptr<RQDictationWebSocketParam> param)
{
    // A null param gives a fresh empty one, and m_isError is cleared. Unlike the other overload,
    // m_connectCallBack is left as it was.
    m_dictationCurrentParam = param ? std::move(param) : std::make_shared<RQDictationWebSocketParam>();
    m_isError = false;
    // A new run: the previous run's connection, callback and frames are done with.
    m_run.begin();
    // The status is reset before opening; onConnected() and the failure paths move it on from
    // here.
    m_socketStatus = RQSocketStatusClosed;
    openConnection();
}

// A null param keeps the previous one, and an empty one is made only when none exists. Unlike the
// first overload, m_isError is not cleared, so an error notification already posted is not posted
// again.
void RQWebSocketManager::connectWithDictationParam(std::shared_ptr<RQDictationWebSocketParam> param,
                                                   std::function<void(int, const QString&)> callBack)
{
    m_connectCallBack = std::move(callBack);
    if (param)
        m_dictationCurrentParam = std::move(param);
    else if (!m_dictationCurrentParam)
        m_dictationCurrentParam = std::make_shared<RQDictationWebSocketParam>();
    m_run.begin();
    m_socketStatus = RQSocketStatusClosed;
    openConnection();
}

// Runs on every connect and on each reconnect m_run asks for, so every connection gets a freshly
// signed URL.
void RQWebSocketManager::openConnection()
{
    m_connection.detach();
    m_connection.clearPending();
    RQError missing;
    const std::optional<QUrl> url = signedUrl(*m_dictationCurrentParam, ServiceSettings::load(), &missing);
    if (!url) {
        // The failure is reported on the next event-loop turn, not inside the caller. The
        // generation check drops it if another run has begun in the meantime.
        QTimer::singleShot(0, this, [this, missing, generation = m_run.generation()] {
            if (generation == m_run.generation())
                failConnection(missing);
        });
        return;
    }
    m_connection.open(*url, true, s_openTimeoutMs);
}

void RQWebSocketManager::closeWebSocket()
{
    m_run.close();
}

// Every frame declares raw 16 kHz L16 audio, and the bytes are sent as base64 text.
std::shared_ptr<RQDictationUploadParam> RQWebSocketManager::dataFrame(int status, const QByteArray& audio)
{
    auto frame = std::make_shared<RQDictationUploadParam>();
    frame->data = std::make_shared<RQDictationUploadDataParam>();
    frame->data->status = status;
    frame->data->format = QStringLiteral("audio/L16;rate=16000");
    frame->data->encoding = QStringLiteral("raw");
    frame->data->audio = RQParamTools::base64WithData(audio);
    return frame;
}

// Adds common and business to a status-0 frame. Any dictationValue other than en_us is taken as
// zh_cn with that value as the accent, so an empty setting gives zh_cn with an empty accent.
std::shared_ptr<RQDictationUploadParam> RQWebSocketManager::firstFrame(const QByteArray& audio, int ptt)
{
    auto frame = dataFrame(0, audio);
    frame->common = std::make_shared<RQDictationUploadCommonParam>();
    frame->common->app_id = ServiceSettings::load().credential(QStringLiteral("iflytek/app_id"));
    frame->business = std::make_shared<RQDictationUploadBusinessParam>();
    const QString dictation =
        UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("dictationValue"));
    if (dictation == QLatin1String("en_us")) {
        frame->business->language = QStringLiteral("en_us");
    } else {
        frame->business->language = QStringLiteral("zh_cn");
        frame->business->accent = dictation;
    }
    frame->business->domain = QStringLiteral("iat");
    frame->business->vad_eos = 10000;
    frame->business->dwa = QStringLiteral("wpgs");
    frame->business->ptt = ptt;
    return frame;
}

QString RQWebSocketManager::withoutCommon(const RQDictationUploadParam& frame)
{
    // A copy, so the caller's frame keeps its common record; only the copy's pointer is reset.
    RQDictationUploadParam logged = frame;
    logged.common.reset(); // the application id stays out of the log
    return logged.toJSONString();
}

// Without a socket the frame is dropped silently and no error is reported.
void RQWebSocketManager::sendFrame(const RQDictationUploadParam& frame)
{
    if (!m_connection.hasSocket())
        return;
    m_connection.send(frame.toJSONString()); // before the open event it goes out there, in order
}

// The recording is kept in m_sendData so that startSending() can send it again from its start.
// takeRecording() receives whether it is empty and takes the callback; when it returns false,
// nothing is sent here.
void RQWebSocketManager::sendMessage(const QByteArray& data, RQSocketResultBlock callBack)
{
    m_resultArray.clear();
    m_sendData = data;
    if (m_run.takeRecording(data.isEmpty(), std::move(callBack)))
        startSending();
}

void RQWebSocketManager::startSending()
{
    const int length = static_cast<int>(m_sendData.size());
    // Up to 7999 bytes, the frame size is the whole length; from 8000 bytes on, it is 8000. For
    // example, 20000 bytes gives size 8000 and 3 frames of 8000, 8000 and 4000 bytes, while 5000
    // bytes gives size 5000 and 1 frame.
    m_frameSize = length <= kFrameSize - 1 ? length : kFrameSize;
    m_count = 0;
    // Ceiling division: 16000 bytes gives 2 frames and 16001 bytes gives 3.
    m_total = length / m_frameSize + (length % m_frameSize ? 1 : 0);
    m_resultArray.clear(); // a restart forgets the replies of the dropped connection

    // ptt is 1 on every first frame of this form.
    const auto frame = firstFrame(m_sendData.left(m_frameSize), 1);

    // The frame goes out first: the log can wait, the service should not.
    sendFrame(*frame);
    // Frame 0 is already out, so the pacer's first tick sends the frame at index 1.
    m_run.sendingStarted();
    m_pacer.start();
    RQVexoLogManager::setLogWithLog(
        QStringLiteral("XFWebSocket首帧参数-------%1").arg(withoutCommon(*frame)));
}

// Runs once per pacer tick, and m_count is the index of the frame it sends. With 3 frames, tick 1
// sends a middle frame and tick 2 the last one. Only the middle branch calls m_pacer.next().
void RQWebSocketManager::sendData()
{
    m_count += 1;
    // The last frame takes everything from m_count × m_frameSize onward, so it can be shorter than
    // a full frame. With 16000 bytes, tick 1 already meets total − 1 = 1 and sends the second 8000
    // bytes as the last frame.
    if (m_count == m_total - 1) {
        const QByteArray last = m_sendData.mid(qsizetype(m_count) * m_frameSize);
        qCInfo(lcIat).noquote() << QStringLiteral("最后一帧--------%1").arg(last.size());
        sendFrame(*dataFrame(2, last));
        m_run.lastFrameSent();
        return;
    }
    // With one frame, m_count is already 1 and never equals total − 1 = 0, so control falls
    // through to the empty closing frame below.
    if (m_total != 1) {
        sendFrame(*dataFrame(1, m_sendData.mid(qsizetype(m_count) * m_frameSize, m_frameSize)));
        m_pacer.next();
        return;
    }
    // A recording of one frame went out whole in the first frame: the closing frame
    // carries no audio, so nothing is sent twice.
    qCInfo(lcIat).noquote() << QStringLiteral("最后一帧--------%1").arg(0);
    sendFrame(*dataFrame(2, QByteArray()));
    m_run.lastFrameSent();
}

void RQWebSocketManager::sendFirstAudioData(const QByteArray& data, RQSocketResultBlock callBack)
{
    // The streaming form: the callback is the run's, the frames are the caller's.
    m_resultArray.clear();
    // Unlike sendMessage(), no recording is kept for a restart and no pacer runs; the caller sends
    // the later frames itself.
    if (!m_run.takeRecording(data.isEmpty(), std::move(callBack)))
        return;
    auto frame = dataFrame(0, data);
    frame->common = std::make_shared<RQDictationUploadCommonParam>();
    frame->common->app_id = ServiceSettings::load().credential(QStringLiteral("iflytek/app_id"));
    frame->business = std::make_shared<RQDictationUploadBusinessParam>();
    // The raw dictationValue becomes the language, with no accent. vad_eos stays 0, and ptt
    // follows the k_symbolSwitchOn setting.
    frame->business->language =
        UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("dictationValue"));
    frame->business->dwa = QStringLiteral("wpgs");
    frame->business->domain = QStringLiteral("iat");
    frame->business->ptt =
        UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("k_symbolSwitchOn")) ? 1 : 0;
    sendFrame(*frame);
}

void RQWebSocketManager::sendMiddleAudioData(const QByteArray& data)
{
    sendFrame(*dataFrame(1, data));
}

// The streaming form tells the run its last frame is out here; sendMiddleAudioData() does not
// touch the run.
void RQWebSocketManager::sendEndAudioData(const QByteArray& data)
{
    sendFrame(*dataFrame(2, data));
    m_run.lastFrameSent();
}

void RQWebSocketManager::failConnection(const RQError& error)
{
    // The status becomes Failed even for an ended run. The notification, the logs and m_run.fail()
    // follow only while the run has not ended.
    m_socketStatus = RQSocketStatusFailed;
    if (m_run.hasEnded())
        return; // the run has its final reply, or was closed
    NotificationCenter::defaultCenter().postNotificationName(kErrorNotification);
    qCWarning(lcIat).noquote() << QStringLiteral("didFailWithError---%1").arg(error.description());
    RQVexoLogManager::setLogWithLog(
        QStringLiteral("XFWebSocket didFailWithError---%1----%2").arg(m_count).arg(error.description()));
    m_run.fail(error);
}

void RQWebSocketManager::onConnected()
{
    qCInfo(lcIat) << "webSocketDidOpen";
    // Called with 1 on every open, reconnections included.
    if (m_connectCallBack)
        m_connectCallBack(1, QStringLiteral("连接成功"));
    m_socketStatus = RQSocketStatusOpen;
    // Frames sent before the open go out first, so a restarted recording follows them from its
    // first frame.
    m_connection.flushPending();
    if (m_run.opened())
        startSending(); // a restart: the recording from its first frame
}

void RQWebSocketManager::onTextMessage(const QString& message)
{
    // false means the run already has its final reply or has ended. The message is only logged,
    // and the status turns Closed.
    if (!m_run.takeReply()) {
        // The run has its final reply: whatever the service sends after it is not the run's.
        m_socketStatus = RQSocketStatusClosed;
        qCWarning(lcIat).noquote()
            << QStringLiteral("didReceiveMessage after the end of the run, dropped and closed---%1")
                   .arg(message);
        RQVexoLogManager::setLogWithLog(
            QStringLiteral("XFWebSocket reply after the end of the run dropped, connection closed---%1----%2")
                .arg(m_count)
                .arg(message));
        return;
    }
    qCInfo(lcIat).noquote() << QStringLiteral("didReceiveMessage---%1 ---%2").arg(m_count).arg(message);
    RQVexoLogManager::setLogWithLog(QStringLiteral("XFWebSocket---%1----%2").arg(m_count).arg(message));
    m_socketStatus = RQSocketStatusReply;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8(), &parseError);
    // Text that is not a JSON object is logged and ignored; the run is neither failed nor given
    // anything.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcIat).noquote() << QStringLiteral("json解析失败：%1").arg(parseError.errorString());
        return;
    }
    RQError error;
    auto reply = JSONRecord::decode<RQDictationUploadResult>(document.object(), &error);
    // A reply that does not decode posts the error notification once until m_isError is cleared.
    // When it still carries a nonzero code, the run fails.
    if (!reply) {
        if (!m_isError) {
            m_isError = true;
            NotificationCenter::defaultCenter().postNotificationName(kErrorNotification);
        }
        // The service's error replies carry no result: their code still refuses the run.
        const int code = document.object().value(QStringLiteral("code")).toInt();
        if (code != 0)
            refuseRun(code);
        return;
    }
    // A decoded nonzero code posts the coded notification once until m_isError is cleared, then
    // fails the run as refuseRun() does for the undecodable case.
    if (reply->code != 0) {
        if (!m_isError) {
            m_isError = true;
            NotificationCenter::defaultCenter().postNotificationName(
                kCodeNotification, nullptr,
                {{QStringLiteral("object"), QStringLiteral("转义错误码:%1").arg(reply->code)}});
        }
        refuseRun(reply->code);
        return;
    }
    // Cleared in sendMessage(), sendFirstAudioData() and each startSending(), so it holds only the
    // replies of the current attempt.
    m_resultArray.append(reply);
    const bool last = reply->data->status == 2;
    if (last) {
        qCInfo(lcIat) << "------websocket end----";
        // complete() comes before delivery, so the run is already complete when the callback sees
        // the last reply.
        m_run.complete();
    }
    // With m_isBack false, every reply goes to the callback as it arrives. With it true, only the
    // last reply triggers a delivery, which carries every reply collected.
    if (!m_isBack)
        m_run.deliver(1, QVariant::fromValue(reply));
    else if (last)
        m_run.deliver(1, QVariant::fromValue(m_resultArray));
}

void RQWebSocketManager::refuseRun(int code)
{
    // The service refused the run: reconnecting would only be refused again.
    qCWarning(lcIat).noquote() << QStringLiteral("the service refused the dictation with code %1").arg(code);
    // Uses the Service domain with the service's own code, so the callback can tell a refusal from
    // a transport failure.
    m_run.fail(RQError(RQError::Domain::Service, code,
                       QStringLiteral("The dictation service refused the run with code %1").arg(code)));
}

void RQWebSocketManager::onClosed(const QString& reason)
{
    qCInfo(lcIat).noquote() << QStringLiteral("didCloseWithCode---%1").arg(reason);
    RQVexoLogManager::setLogWithLog(QStringLiteral("didCloseWithCode---%1").arg(reason));
    m_socketStatus = RQSocketStatusClosed;
    // Called with 0 on every close, including one that m_run answers with a reconnect.
    if (m_connectCallBack)
        m_connectCallBack(0, QStringLiteral("断开连接"));
    // While audio is still to be sent: a freshly signed connection, and a recording under
    // way starts again from its first frame there.
    if (const std::optional<RQError> failure = m_run.closed())
        failConnection(*failure);
}

void RQWebSocketManager::onPong(const QByteArray& payload)
{
    qCInfo(lcIat).noquote() << QStringLiteral("didReceivePong----%1").arg(QString::fromUtf8(payload));
}
