#include "services/speech/kx/RQKXWebSocketManager.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "services/net/RQCommonExecutor.h"
#include "services/net/RQParamTools.h"
#include "services/net/ServiceSettings.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationBody.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationBodyContentResult.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationBodyParam.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationResult.h"
#include "services/speech/kx/RQKXWebSocketSendDataBodyContentResult.h"
#include "services/speech/kx/RQKXWebSocketSendDataBodyParam.h"
#include "services/support/RQVexoLogManager.h"

#include <QJsonDocument>

#include <QJsonObject>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTimer>

#include <utility>

Q_LOGGING_CATEGORY(lcKx, "vexo.kx")

namespace {
constexpr int kChunkSize = 7440;
constexpr int kChunkIntervalMs = 10;
const QString kErrorNotification = QStringLiteral("WebSocketErrorNSNotificationCenter");
const QString kCodeNotification = QStringLiteral("WebSocketErrorWithCodeNSNotificationCenter");
} // namespace

int RQKXWebSocketManager::s_openTimeoutMs = 60000;

RQKXWebSocketManager* RQKXWebSocketManager::kx_webSocketManager()
{
    static RQKXWebSocketManager* instance = new RQKXWebSocketManager();
    return instance;
}

RQKXWebSocketManager::RQKXWebSocketManager(QObject* parent) : QObject(parent), m_pacer(kChunkIntervalMs)
{
    connect(&m_connection, &RQSpeechSocketConnection::opened, this, &RQKXWebSocketManager::onConnected);
    connect(&m_connection, &RQSpeechSocketConnection::textReceived, this,
            &RQKXWebSocketManager::onTextMessage);
    connect(&m_connection, &RQSpeechSocketConnection::failed, this,
            [this](const RQError& error) { failConnection(error, true); });
    connect(&m_connection, &RQSpeechSocketConnection::closed, this, &RQKXWebSocketManager::onClosed);
    connect(&m_connection, &RQSpeechSocketConnection::pongReceived, this, &RQKXWebSocketManager::onPong);
    connect(&m_pacer, &RQSpeechFramePacer::tick, this, &RQKXWebSocketManager::sendData);
}

void RQKXWebSocketManager::setOpenTimeoutForTesting(int milliseconds)
{
    s_openTimeoutMs = milliseconds;
}

void RQKXWebSocketManager::setAllBackWithAllBack(bool allBack)
{
    isBack = allBack;
    qCInfo(lcKx).noquote() << (allBack ? QStringLiteral("isback yes ---%1")
                                       : QStringLiteral("isback no ---%1"))
                                  .arg(allBack ? 1 : 0);
}

QString RQKXWebSocketManager::saltFor(const QDateTime& local)
{
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString RQKXWebSocketManager::getCurrentTimes()
{
    return saltFor(QDateTime::currentDateTime());
}

QString RQKXWebSocketManager::signFor(const QString& appKey, const QString& deviceId, const QString& encoding,
                                      const QString& lang, const QString& salt, const QString& secret)
{
    const QString device = deviceId.isNull() ? QStringLiteral("(null)") : deviceId;
    return RQParamTools::md532BitUpper(appKey + device + encoding + lang + salt + secret);
}

QString RQKXWebSocketManager::masked(const QString& frameJson)
{
    static const QRegularExpression secretMembers(QStringLiteral("\"(appKey|sign)\":\"([^\"]*)\""));
    QString out;
    qsizetype last = 0;
    auto it = secretMembers.globalMatch(frameJson);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += frameJson.mid(last, m.capturedStart(2) - last);
        out += QString(m.capturedLength(2), QLatin1Char('*'));
        last = m.capturedEnd(2);
    }
    out += frameJson.mid(last);
    return out;
}

void RQKXWebSocketManager::connectWithDictationParam(std::shared_ptr<RQKXWebSocketAuthenticationParam> param)
{
    isError = false;
    isBack = false;
    currentParam = param ? std::move(param) : std::make_shared<RQKXWebSocketAuthenticationParam>();
    // A new run: the previous connection, callback and frames are done with.
    kx_callBlock = nullptr;
    m_pacer.stop();
    m_connection.detach();
    m_connection.clearPending();
    m_failed = false;
    m_notifyFailure = false;
    m_failure = RQError();
    m_connection.resetReconnects();
    m_sending = false;
    m_completed = false;
    m_runConnection = true;
    m_restart = false;
    iswebclose = false;
    ++m_generation;
    lookUpAndOpen();
}

void RQKXWebSocketManager::lookUpAndOpen()
{
    const quint64 generation = m_generation;
    RQCommonExecutor::getKXWebsocketURLWithCallBack([this, generation](int code, const QVariant& object) {
        if (generation != m_generation)
            return; // the answer of an earlier run's lookup
        const QStringList addresses = object.toStringList();
        qCInfo(lcKx).noquote() << QStringLiteral("-----arrray- %1-").arg(addresses.join(QLatin1Char(',')));
        if (code == 0 && !addresses.isEmpty() && !addresses.first().isEmpty()) {
            openSocketWithUrl(addresses);
            RQVexoLogManager::setLogWithLog(
                QStringLiteral("KXWebSocket ws地址-------%1").arg(addresses.join(QStringLiteral("//"))));
            return;
        }
        failConnection(
            RQError(RQError::Domain::Transport, 0, QStringLiteral("The KX speech-server lookup failed")),
            false);
    });
}

void RQKXWebSocketManager::openSocketWithUrl(const QStringList& addresses)
{
    m_connection.detach();
    const QString configured = ServiceSettings::load().value(QStringLiteral("kx/stt_scheme")).toLower();
    const bool tls = configured == QLatin1String("wss");
    if (!configured.isEmpty() && !tls && configured != QLatin1String("ws"))
        qCWarning(lcKx).noquote() << "[kx] stt_scheme" << configured << "is neither ws nor wss; using ws";
    const QString url = (tls ? QStringLiteral("wss://") : QStringLiteral("ws://")) + addresses.first();
    qCInfo(lcKx).noquote() << QStringLiteral("----GET----%1-----").arg(url);
    iswebclose = false;
    m_connection.open(QUrl(url), tls, s_openTimeoutMs);
}

void RQKXWebSocketManager::closewebsocket()
{
    if (m_connection.hasSocket()) {
        m_connection.detach();
        qCInfo(lcKx) << "close kx websocket-----";
    }
    m_pacer.stop();
    iswebclose = true;
}

void RQKXWebSocketManager::transmit(const QString& text)
{
    m_connection.send(text); // before the open event it goes out after the authentication frame
}

void RQKXWebSocketManager::authenticationWithParam(long long state)
{
    currentSendDataParam = std::make_shared<RQKXWebSocketSendDataParam>();
    currentSendDataParam->body = std::make_shared<RQKXWebSocketSendDataBodyParam>();
    currentSendDataParam->cmd = 26;
    currentSendDataParam->flags = 16;
    currentSendDataParam->lrc = 0;
    currentSendDataParam->sessionId = 0;
    if (!m_sending)
        count = 0; // a recording under way keeps its place: no chunk goes out twice

    qCInfo(lcKx).noquote()
        << QStringLiteral("KXwebsocket提交参数--%1--").arg(masked(currentParam->toJSONString()));
    RQKXWebSocketAuthenticationParam& param = *currentParam;
    param.cmd = 27;
    param.flags = 16;
    param.lrc = 0;
    param.sessionId = 100;
    if (!param.body)
        param.body = std::make_shared<RQKXWebSocketAuthenticationBodyParam>();
    if (!param.body->body)
        param.body->body = std::make_shared<RQKXWebSocketAuthenticationBody>();
    RQKXWebSocketAuthenticationBody& body = *param.body->body;
    const ServiceSettings settings = ServiceSettings::load();
    body.salt = getCurrentTimes();
    qCInfo(lcKx).noquote() << QStringLiteral("date %1").arg(body.salt);
    body.state = state;
    body.appKey = settings.credential(QStringLiteral("kx/app_key"));
    body.deviceId = UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("MouseSerialNumber"));
    qCInfo(lcKx).noquote() << QStringLiteral("---deviceIdStr----%1")
                                  .arg(body.deviceId.isNull() ? QStringLiteral("(null)") : body.deviceId);
    body.encoding = QStringLiteral("1");
    body.sign = signFor(body.appKey, body.deviceId, body.encoding, body.lang, body.salt,
                        settings.credential(QStringLiteral("kx/secret")));
    const QString frame = param.toJSONString();
    qCInfo(lcKx).noquote() << QStringLiteral("---kxWebSocket ---%1").arg(masked(frame));
    RQVexoLogManager::setLogWithLog(QStringLiteral("KXWebSocket鉴权参数-------%1").arg(masked(frame)));
    transmit(frame);
}

void RQKXWebSocketManager::sendMessage(const QByteArray& data, RQSocketResultBlock callBack)
{
    kx_callBlock = std::move(callBack);
    resultArray.clear();
    sendDataBytes = data;
    m_completed = false;
    qCInfo(lcKx).noquote() << QStringLiteral("-sendMessage--%1---").arg(data.size());
    if (m_failed) {
        // The connection of this run failed before the recording arrived.
        m_failed = false;
        const RQError failure = m_failure;
        iswebclose = true;
        QTimer::singleShot(0, this, [this, failure] {
            if (kx_callBlock)
                kx_callBlock(0, QVariant::fromValue(failure));
        });
        return;
    }
    if (data.isEmpty()) {
        iswebclose = true;
        m_connection.clearPending();
        m_connection.detach();
        return;
    }
    if (!std::exchange(m_runConnection, false)) {
        // No connection was opened for this recording (its run began on another
        // service): the run fails instead of waiting for replies that cannot come.
        const RQError failure(RQError::Domain::Transport, 0,
                              QStringLiteral("no connection was opened for this recording"));
        QTimer::singleShot(0, this, [this, failure] {
            if (kx_callBlock)
                kx_callBlock(0, QVariant::fromValue(failure));
        });
        return;
    }
    m_sending = true;
    startSending();
}

void RQKXWebSocketManager::sendChunk(const QByteArray& chunk, bool first)
{
    currentSendDataParam->body->audiobuffer = RQParamTools::base64WithData(chunk);
    const QString frame = currentSendDataParam->toJSONString();
    // The frame goes out first: the log can wait, the service should not.
    transmit(frame);
    if (first)
        RQVexoLogManager::setLogWithLog(QStringLiteral("KXWebSocket首帧参数-------%1").arg(frame));
}

void RQKXWebSocketManager::startSending()
{
    if (!currentSendDataParam) {
        currentSendDataParam = std::make_shared<RQKXWebSocketSendDataParam>();
        currentSendDataParam->body = std::make_shared<RQKXWebSocketSendDataBodyParam>();
        currentSendDataParam->cmd = 26;
        currentSendDataParam->flags = 16;
    }
    const int length = static_cast<int>(sendDataBytes.size());
    frameSize = length < kChunkSize ? length : kChunkSize;
    total = length / frameSize + (length % frameSize ? 1 : 0);
    resultArray.clear();
    qCInfo(lcKx).noquote() << QStringLiteral("--------%1").arg(frameSize);
    sendChunk(sendDataBytes.left(frameSize), true);
    count = 1;
    m_pacer.start();
}

void RQKXWebSocketManager::sendData()
{
    if (count == total - 1) {
        const QByteArray last = sendDataBytes.mid(qsizetype(count) * frameSize);
        qCInfo(lcKx).noquote() << QStringLiteral("最后一帧22222--------%1").arg(last.size());
        sendChunk(last, false);
        m_sending = false;
        authenticationWithParam(1);
        iswebclose = true;
    } else if (count >= total) {
        m_sending = false;
        authenticationWithParam(1);
        iswebclose = true;
    } else {
        const QByteArray chunk = sendDataBytes.mid(qsizetype(count) * frameSize, frameSize);
        qCInfo(lcKx).noquote() << QStringLiteral("--------%1").arg(chunk.size());
        sendChunk(chunk, false);
        m_pacer.next();
    }
    count += 1;
}

void RQKXWebSocketManager::failConnection(const RQError& error, bool notify)
{
    kx_socketStatus = RQSocketStatusFailed;
    m_pacer.stop();
    m_sending = false;
    iswebclose = true;
    m_connection.clearPending();
    if (m_completed)
        return; // the run already has its completed list
    qCWarning(lcKx).noquote() << QStringLiteral("didFailWithError---%1").arg(error.description());
    if (notify)
        NotificationCenter::defaultCenter().postNotificationName(kErrorNotification);
    if (kx_callBlock) {
        kx_callBlock(0, QVariant::fromValue(error));
        kx_callBlock = nullptr; // exactly one failure per run
    } else {
        m_failed = true;
        m_failure = error;
    }
}

void RQKXWebSocketManager::onConnected()
{
    qCInfo(lcKx) << "webSocketDidOpenkx";
    kx_socketStatus = RQSocketStatusOpen;
    authenticationWithParam(0);
    m_connection.flushPending();
    if (m_restart) {
        m_restart = false;
        startSending();
    }
}

void RQKXWebSocketManager::onTextMessage(const QString& message)
{
    RQVexoLogManager::setLogWithLog(QStringLiteral("KXWebSocket---%1----%2").arg(count).arg(message));
    qCInfo(lcKx).noquote() << QStringLiteral("KXWebSocket---%1 ---%2").arg(count).arg(message);
    kx_socketStatus = RQSocketStatusReply;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcKx).noquote() << QStringLiteral("json解析失败：%1").arg(parseError.errorString());
        NotificationCenter::defaultCenter().postNotificationName(kErrorNotification);
        return;
    }
    m_connection.resetReconnects();
    const QJsonObject object = document.object();
    if (object.value(QStringLiteral("cmd")).toInteger() == 27) {
        auto reply = JSONRecord::decode<RQKXWebSocketAuthenticationResult>(object);
        if (!reply)
            return;
        qCInfo(lcKx).noquote() << QStringLiteral("----authen--%1----").arg(reply->toJSONString());
        RQKXWebSocketAuthenticationBodyContentResult content;
        const qint64 code = content.initWithString(reply->body->content) ? content.code : 0;
        if (code != 8000) {
            isError = true;
            NotificationCenter::defaultCenter().postNotificationName(
                kCodeNotification, nullptr,
                {{QStringLiteral("object"), QStringLiteral("转义错误码:%1").arg(code)}});
        }
        return;
    }
    auto reply = JSONRecord::decode<RQKXWebSocketSendDataResult>(object);
    if (!reply)
        return;
    qCInfo(lcKx).noquote() << QStringLiteral("-----result ---%1").arg(reply->toJSONString());
    RQKXWebSocketSendDataBodyContentResult content;
    qint64 completed = 0;
    qint64 code = 0;
    if (content.initWithString(reply->body->content)) {
        completed = content.completed;
        code = content.code;
    }
    if (completed == 1) {
        resultArray.append(reply);
        m_completed = true;
        if (kx_callBlock)
            kx_callBlock(1, QVariant::fromValue(resultArray));
    } else if (!isBack) {
        if (kx_callBlock)
            kx_callBlock(1, QVariant::fromValue(reply));
        resultArray.append(reply);
    } else {
        resultArray.append(reply);
    }
    if (code != 0 && !isError) {
        isError = true;
        NotificationCenter::defaultCenter().postNotificationName(
            kCodeNotification, nullptr,
            {{QStringLiteral("object"), QStringLiteral("转义错误码:%1").arg(code)}});
    }
}

void RQKXWebSocketManager::onClosed(const QString& reason)
{
    qCInfo(lcKx).noquote() << QStringLiteral("didCloseWithCodeKX---%1").arg(reason);
    kx_socketStatus = RQSocketStatusClosed;
    if (m_completed)
        return;
    if (!iswebclose && m_connection.canReconnect()) {
        // The run still has audio to send: a new lookup and connection, and a recording
        // already under way starts again from its first chunk after the authentication.
        m_connection.countReconnect();
        m_connection.clearPending();
        if (m_sending) {
            m_pacer.stop();
            m_restart = true;
        }
        lookUpAndOpen();
        return;
    }
    failConnection(RQError(RQError::Domain::Transport, QAbstractSocket::RemoteHostClosedError,
                           iswebclose ? QStringLiteral("The service closed the connection before the result")
                                      : QStringLiteral("The service keeps closing the connection")),
                   false);
}

void RQKXWebSocketManager::onPong(const QByteArray& payload)
{
    qCInfo(lcKx).noquote() << QStringLiteral("didReceivePong----%1").arg(QString::fromUtf8(payload));
}
