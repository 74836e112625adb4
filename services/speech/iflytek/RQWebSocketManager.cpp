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
constexpr int kFrameSize = 8000;
constexpr int kFrameIntervalMs = 40;
const QString kErrorNotification = QStringLiteral("WebSocketErrorNSNotificationCenter");
const QString kCodeNotification = QStringLiteral("WebSocketErrorWithCodeNSNotificationCenter");
} // namespace

int RQWebSocketManager::s_openTimeoutMs = 60000;

RQWebSocketManager* RQWebSocketManager::webSocketManager()
{
    // Created on the main thread on first use; a function-local static is thread-safe.
    static RQWebSocketManager* instance = new RQWebSocketManager();
    return instance;
}

RQWebSocketManager::RQWebSocketManager(QObject* parent) : QObject(parent), m_pacer(kFrameIntervalMs)
{
    connect(&m_connection, &RQSpeechSocketConnection::opened, this, &RQWebSocketManager::onConnected);
    connect(&m_connection, &RQSpeechSocketConnection::textReceived, this, &RQWebSocketManager::onTextMessage);
    connect(&m_connection, &RQSpeechSocketConnection::failed, this, [this](const RQError& error) {
        m_connection.clearPending();
        failConnection(error);
    });
    connect(&m_connection, &RQSpeechSocketConnection::closed, this, &RQWebSocketManager::onClosed);
    connect(&m_connection, &RQSpeechSocketConnection::pongReceived, this, &RQWebSocketManager::onPong);
    connect(&m_pacer, &RQSpeechFramePacer::tick, this, &RQWebSocketManager::sendData);
}

void RQWebSocketManager::setOpenTimeoutForTesting(int milliseconds)
{
    s_openTimeoutMs = milliseconds;
}

QString RQWebSocketManager::getTimeFor(const QDateTime& moment)
{
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(moment.toUTC(), QStringLiteral("ddd,dd MMM yyyy HH:mm:ss 'GMT'"));
}

QString RQWebSocketManager::getTime()
{
    return getTimeFor(QDateTime::currentDateTimeUtc());
}

QString RQWebSocketManager::getUTCFormateLocalDate(const QString& local)
{
    QDateTime moment = QDateTime::fromString(local, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!moment.isValid())
        return QString();
    moment.setTimeZone(QTimeZone::systemTimeZone());
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + QStringLiteral("+0000");
}

QString RQWebSocketManager::signingText(const QString& host, const QString& date)
{
    return QStringLiteral("host: ") + host + QStringLiteral("\ndate: ") + date +
           QStringLiteral("\nGET /v2/iat HTTP/1.1");
}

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

void RQWebSocketManager::connectWithDictationParam(std::shared_ptr<RQDictationWebSocketParam> param)
{
    dictationCurrentParam = param ? std::move(param) : std::make_shared<RQDictationWebSocketParam>();
    isError = false;
    // A new run: the previous run's callback and frames are done with.
    callBlock = nullptr;
    m_pacer.stop();
    m_failed = false;
    m_failure = RQError();
    m_connection.resetReconnects();
    m_sending = false;
    m_completed = false;
    m_runConnection = true;
    openConnection(true);
}

void RQWebSocketManager::connectWithDictationParam(std::shared_ptr<RQDictationWebSocketParam> param,
                                                   std::function<void(int, const QString&)> callBack)
{
    connectCallBack = std::move(callBack);
    if (param)
        dictationCurrentParam = std::move(param);
    else if (!dictationCurrentParam)
        dictationCurrentParam = std::make_shared<RQDictationWebSocketParam>();
    m_runConnection = true;
    openConnection(false);
}

void RQWebSocketManager::detachSocket()
{
    m_connection.detach();
    m_connection.clearPending();
}

void RQWebSocketManager::openConnection(bool /*storeCallback*/)
{
    detachSocket();
    const ServiceSettings settings = ServiceSettings::load();
    const QString host = settings.value(QStringLiteral("iflytek/iat_host"));
    if (host.isEmpty()) {
        const QString text =
            QStringLiteral("No dictation host: set %1 in %2")
                .arg(ServiceSettings::describeKey(QStringLiteral("iflytek/iat_host")), settings.path());
        qCWarning(lcIat).noquote() << text;
        QTimer::singleShot(0, this,
                           [this, text] { failConnection(RQError(RQError::Domain::Settings, 0, text)); });
        return;
    }
    const QString date = getTime();
    const QString signature = RQParamTools::hmacSHA256WithSecret(
        settings.credential(QStringLiteral("iflytek/api_secret")), signingText(host, date));
    RQDictationWebSocketParam& param = *dictationCurrentParam;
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
    QJsonObject logged;
    logged.insert(QStringLiteral("host"), param.host);
    logged.insert(QStringLiteral("date"), param.date);
    RQVexoLogManager::setLogWithLog(
        QStringLiteral("XFWebSocket鉴权参数-------%1")
            .arg(QString::fromUtf8(QJsonDocument(logged).toJson(QJsonDocument::Compact))));

    iswebclose = false;
    m_connection.open(QUrl::fromEncoded(url.toUtf8(), QUrl::StrictMode), true, s_openTimeoutMs);
}

void RQWebSocketManager::closeWebSocket()
{
    iswebclose = true;
    m_pacer.stop();
    detachSocket();
}

std::shared_ptr<RQDictationUploadParam> RQWebSocketManager::dataFrame(int status,
                                                                      const QByteArray& audio) const
{
    auto frame = std::make_shared<RQDictationUploadParam>();
    frame->data = std::make_shared<RQDictationUploadDataParam>();
    frame->data->status = status;
    frame->data->format = QStringLiteral("audio/L16;rate=16000");
    frame->data->encoding = QStringLiteral("raw");
    frame->data->audio = RQParamTools::base64WithData(audio);
    return frame;
}

void RQWebSocketManager::transmit(const QString& text)
{
    if (!m_connection.hasSocket())
        return;
    m_connection.send(text); // before the open event it goes out there, in order
}

void RQWebSocketManager::sendFrame(const RQDictationUploadParam& frame)
{
    transmit(frame.toJSONString());
}

void RQWebSocketManager::sendMessage(const QByteArray& data, RQSocketResultBlock callBack)
{
    callBlock = std::move(callBack);
    resultArray.clear();
    sendDataBytes = data;
    m_completed = false;
    if (m_failed) {
        // The connection of this run failed before the recording arrived.
        m_failed = false;
        const RQError failure = m_failure;
        QTimer::singleShot(0, this, [this, failure] {
            if (callBlock)
                callBlock(0, QVariant::fromValue(failure));
        });
        iswebclose = true;
        return;
    }
    if (data.isEmpty()) {
        // Nothing to send: the run's connection is not kept open.
        iswebclose = true;
        detachSocket();
        return;
    }
    if (!std::exchange(m_runConnection, false)) {
        // No connection was opened for this recording (its run began on another
        // service): the run fails instead of waiting for replies that cannot come.
        const RQError failure(RQError::Domain::Transport, 0,
                              QStringLiteral("no connection was opened for this recording"));
        QTimer::singleShot(0, this, [this, failure] {
            if (callBlock)
                callBlock(0, QVariant::fromValue(failure));
        });
        return;
    }
    m_sending = true;
    startSending();
}

void RQWebSocketManager::startSending()
{
    const int length = static_cast<int>(sendDataBytes.size());
    frameSize = length <= kFrameSize - 1 ? length : kFrameSize;
    count = 0;
    total = length / frameSize + (length % frameSize ? 1 : 0);
    resultArray.clear();

    auto frame = dataFrame(0, sendDataBytes.left(frameSize));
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
    frame->business->ptt = 1;

    // The frame goes out first: the log can wait, the service should not.
    sendFrame(*frame);
    m_pacer.start();
    RQDictationUploadParam logged = *frame;
    logged.common.reset(); // the application id stays out of the log
    RQVexoLogManager::setLogWithLog(
        QStringLiteral("XFWebSocket首帧参数-------%1").arg(logged.toJSONString()));
}

void RQWebSocketManager::sendData()
{
    count += 1;
    const int length = static_cast<int>(sendDataBytes.size());
    if (count == total - 1) {
        const QByteArray last = sendDataBytes.mid(qsizetype(count) * frameSize);
        qCInfo(lcIat).noquote() << QStringLiteral("最后一帧--------%1").arg(last.size());
        sendFrame(*dataFrame(2, last));
        iswebclose = true;
        m_sending = false;
        return;
    }
    if (total != 1) {
        sendFrame(*dataFrame(1, sendDataBytes.mid(qsizetype(count) * frameSize, frameSize)));
        m_pacer.next();
        return;
    }
    // A recording of one frame went out whole in the first frame: the closing frame
    // carries no audio, so nothing is sent twice.
    Q_UNUSED(length);
    qCInfo(lcIat).noquote() << QStringLiteral("最后一帧--------%1").arg(0);
    sendFrame(*dataFrame(2, QByteArray()));
    iswebclose = true;
    m_sending = false;
}

void RQWebSocketManager::sendFirstAudioData(const QByteArray& data, RQSocketResultBlock callBack)
{
    callBlock = std::move(callBack);
    resultArray.clear();
    auto frame = dataFrame(0, data);
    frame->common = std::make_shared<RQDictationUploadCommonParam>();
    frame->common->app_id = ServiceSettings::load().credential(QStringLiteral("iflytek/app_id"));
    frame->business = std::make_shared<RQDictationUploadBusinessParam>();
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

void RQWebSocketManager::sendEndAudioData(const QByteArray& data)
{
    sendFrame(*dataFrame(2, data));
    iswebclose = true;
}

void RQWebSocketManager::failConnection(const RQError& error)
{
    rq_socketStatus = RQSocketStatusFailed;
    m_pacer.stop();
    m_sending = false;
    iswebclose = true;
    if (m_completed)
        return; // the run already has its final reply
    NotificationCenter::defaultCenter().postNotificationName(kErrorNotification);
    qCWarning(lcIat).noquote() << QStringLiteral("didFailWithError---%1").arg(error.description());
    RQVexoLogManager::setLogWithLog(
        QStringLiteral("XFWebSocket didFailWithError---%1----%2").arg(count).arg(error.description()));
    if (callBlock) {
        callBlock(0, QVariant::fromValue(error));
    } else {
        m_failed = true;
        m_failure = error;
    }
}

void RQWebSocketManager::onConnected()
{
    qCInfo(lcIat) << "webSocketDidOpen";
    if (connectCallBack)
        connectCallBack(1, QStringLiteral("连接成功"));
    rq_socketStatus = RQSocketStatusOpen;
    m_connection.flushPending();
    if (m_restart) {
        m_restart = false;
        startSending();
    }
}

void RQWebSocketManager::onTextMessage(const QString& message)
{
    qCInfo(lcIat).noquote() << QStringLiteral("didReceiveMessage---%1 ---%2").arg(count).arg(message);
    RQVexoLogManager::setLogWithLog(QStringLiteral("XFWebSocket---%1----%2").arg(count).arg(message));
    rq_socketStatus = RQSocketStatusReply;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcIat).noquote() << QStringLiteral("json解析失败：%1").arg(parseError.errorString());
        return;
    }
    m_connection.resetReconnects();
    RQError error;
    auto reply = JSONRecord::decode<RQDictationUploadResult>(document.object(), &error);
    if (!reply) {
        if (!isError) {
            isError = true;
            NotificationCenter::defaultCenter().postNotificationName(kErrorNotification);
        }
        return;
    }
    if (reply->code != 0) {
        if (!isError) {
            isError = true;
            NotificationCenter::defaultCenter().postNotificationName(
                kCodeNotification, nullptr,
                {{QStringLiteral("object"), QStringLiteral("转义错误码:%1").arg(reply->code)}});
        }
        return;
    }
    resultArray.append(reply);
    const bool last = reply->data->status == 2;
    if (last) {
        qCInfo(lcIat) << "------websocket end----";
        m_completed = true;
    }
    if (!isBack) {
        if (callBlock)
            callBlock(1, QVariant::fromValue(reply));
    } else if (last && callBlock) {
        callBlock(1, QVariant::fromValue(resultArray));
    }
}

void RQWebSocketManager::onClosed(const QString& reason)
{
    qCInfo(lcIat).noquote() << QStringLiteral("didCloseWithCode---%1").arg(reason);
    RQVexoLogManager::setLogWithLog(QStringLiteral("didCloseWithCode---%1").arg(reason));
    rq_socketStatus = RQSocketStatusClosed;
    detachSocket();
    if (connectCallBack)
        connectCallBack(0, QStringLiteral("断开连接"));
    if (m_completed)
        return;
    if (!iswebclose && m_connection.canReconnect()) {
        // The run still has audio to send: a freshly signed connection, and a recording
        // already under way starts again from its first frame there.
        m_connection.countReconnect();
        if (m_sending) {
            m_pacer.stop();
            m_restart = true;
        }
        openConnection(false);
        return;
    }
    failConnection(RQError(RQError::Domain::Transport, QAbstractSocket::RemoteHostClosedError,
                           iswebclose && m_connection.canReconnect()
                               ? QStringLiteral("The service closed the connection before its final reply")
                               : QStringLiteral("The service keeps closing the connection")));
}

void RQWebSocketManager::onPong(const QByteArray& payload)
{
    qCInfo(lcIat).noquote() << QStringLiteral("didReceivePong----%1").arg(QString::fromUtf8(payload));
}
