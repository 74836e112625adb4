/*
 * Runs one speech-to-text session at a time over a websocket: settings check, address lookup,
 * open, signed authentication frame, paced audio frames, then a signed stop frame.
 * connectWithDictationParam must come first, since it sets m_currentParam and begins the run whose
 * generation every later callback checks; sendMessage then hands over the recording. Pacer ticks
 * call sendData, which walks m_sendData with m_count, m_total and m_frameSize, the counters
 * startSending sets. Frames sent before the open event queue in m_connection and are flushed after
 * the authentication frame. Replies are sorted by cmd: 27 is the authentication answer, anything
 * else a recognition result gathered in m_resultArray.
 */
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
// Largest audio slice per frame: a 20000-byte recording goes out as 7440, 7440 and 5120 bytes, and
// a 5000-byte one as a single 5000-byte frame.
constexpr int kChunkSize = 7440;
// Handed to m_pacer at construction; each of its ticks calls sendData for one frame.
constexpr int kChunkIntervalMs = 10;
// Posted without payload on connection failures (when failConnection is told to notify) and on
// replies that are not a JSON object.
const QString kErrorNotification = QStringLiteral("WebSocketErrorNSNotificationCenter");
// Posted with an "object" entry naming the service's code, for an authentication reply other than
// 8000 or a recognition reply with a nonzero code.
const QString kCodeNotification = QStringLiteral("WebSocketErrorWithCodeNSNotificationCenter");
} // namespace

// Open timeout in milliseconds passed to every m_connection.open; setOpenTimeoutForTesting changes
// it for all later opens.
int RQKXWebSocketManager::s_openTimeoutMs = 60000;

RQKXWebSocketManager* RQKXWebSocketManager::kx_webSocketManager()
{
    // Created on the first call, with no parent, and never deleted; C++ runs this initialisation
    // once even when first calls race.
    static RQKXWebSocketManager* instance = new RQKXWebSocketManager();
    return instance;
}

// m_run receives the connection, the pacer and a way back into lookUpAndOpen for a new lookup and
// connection within the same run.
RQKXWebSocketManager::RQKXWebSocketManager(QObject* parent)
    : QObject(parent), m_pacer(kChunkIntervalMs), m_run(m_connection, m_pacer, [this] { lookUpAndOpen(); })
{
    connect(&m_connection, &RQSpeechSocketConnection::opened, this, &RQKXWebSocketManager::onConnected);
    connect(&m_connection, &RQSpeechSocketConnection::textReceived, this,
            &RQKXWebSocketManager::onTextMessage);
    // Socket failures post the error notification; lookup and settings failures pass false and
    // post nothing.
    connect(&m_connection, &RQSpeechSocketConnection::failed, this,
            [this](const RQError& error) { failConnection(error, true); });
    connect(&m_connection, &RQSpeechSocketConnection::closed, this, &RQKXWebSocketManager::onClosed);
    connect(&m_connection, &RQSpeechSocketConnection::pongReceived, this, &RQKXWebSocketManager::onPong);
    connect(&m_pacer, &RQSpeechFramePacer::tick, this, &RQKXWebSocketManager::sendData);
    connect(&m_run, &RQSpeechRun::restarted, this, &RQKXWebSocketManager::runRestarted);
}

void RQKXWebSocketManager::setOpenTimeoutForTesting(int milliseconds)
{
    s_openTimeoutMs = milliseconds;
}

// When true, replies that do not complete are kept in m_resultArray but not delivered one by one;
// every connect sets it back to false.
void RQKXWebSocketManager::setAllBackWithAllBack(bool allBack)
{
    m_isBack = allBack;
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
    // Only a null deviceId becomes "(null)"; an empty but non-null one adds nothing to the signed
    // text, so the two give different signs.
    const QString device = deviceId.isNull() ? QStringLiteral("(null)") : deviceId;
    // Reordering the six parts changes the digest.
    return RQParamTools::md532BitUpper(appKey + device + encoding + lang + salt + secret);
}

QString RQKXWebSocketManager::masked(const QString& frameJson)
{
    // Matches only the compact form, with no space around the colon.
    static const QRegularExpression secretMembers(QStringLiteral("\"(appKey|sign)\":\"([^\"]*)\""));
    QString out;
    qsizetype last = 0;
    auto it = secretMembers.globalMatch(frameJson);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += frameJson.mid(last, m.capturedStart(2) - last);
        // The value keeps its length: "sign":"AB12" becomes "sign":"****", with the key and quotes
        // untouched.
        out += QString(m.capturedLength(2), QLatin1Char('*'));
        last = m.capturedEnd(2);
    }
    // Appends the text after the last match, or the whole input when nothing matched.
    out += frameJson.mid(last);
    return out;
}

void RQKXWebSocketManager::connectWithDictationParam(std::shared_ptr<RQKXWebSocketAuthenticationParam> param)
{
    // Per-run flags: m_isError limits the code notification to one, and m_isBack starts off.
    m_isError = false;
    m_isBack = false;
    // A null param becomes an empty record; signAuthentication later fills its header, body and
    // credentials, leaving lang empty.
    m_currentParam = param ? std::move(param) : std::make_shared<RQKXWebSocketAuthenticationParam>();
    // A new run: the previous connection, callback and frames are done with.
    m_run.begin();
    m_socketStatus = RQSocketStatusClosed;
    lookUpAndOpen();
}

void RQKXWebSocketManager::lookUpAndOpen()
{
    // Captured so that answers arriving after another connect, or after the run ended, are
    // ignored.
    const quint64 generation = m_run.generation();
    // Neither the lookup nor a connection can be of use without the service's settings.
    const RQError missing = ServiceSettings::load().requireSettings(
        {QStringLiteral("kx/stt_lookup_host"), QStringLiteral("kx/app_key"), QStringLiteral("kx/secret")},
        QStringLiteral("the speech connection"));
    if (!missing.isNull()) {
        // The failure is handed over from the event loop, after connectWithDictationParam has
        // returned, and only if no newer run or close came in between.
        QTimer::singleShot(0, this, [this, generation, missing] {
            if (generation == m_run.generation() && !m_run.hasEnded())
                failConnection(missing, false);
        });
        return;
    }
    RQCommonExecutor::getKXWebsocketURLWithCallBack([this, generation](int code, const QVariant& object) {
        if (generation != m_run.generation() || m_run.hasEnded())
            return; // the answer of an earlier run's lookup, or of a run closed meanwhile
        // An answer that does not convert to a string list gives an empty list and counts as a
        // failed lookup.
        const QStringList addresses = object.toStringList();
        qCInfo(lcKx).noquote() << QStringLiteral("-----arrray- %1-").arg(addresses.join(QLatin1Char(',')));
        // Needs code 0 and a non-empty first address; only that first address is opened, and the
        // rest appear only in logs.
        if (code == 0 && !addresses.isEmpty() && !addresses.first().isEmpty()) {
            openSocketWithUrl(addresses);
            RQVexoLogManager::setLogWithLog(
                QStringLiteral("KXWebSocket ws地址-------%1").arg(addresses.join(QStringLiteral("//"))));
            return;
        }
        // A lookup failure carries code 0 and posts no error notification.
        failConnection(
            RQError(RQError::Domain::Transport, 0, QStringLiteral("The KX speech-server lookup failed")),
            false);
    });
}

QUrl RQKXWebSocketManager::socketUrl(const QStringList& addresses, bool* tls)
{
    const QString configured = ServiceSettings::load().value(QStringLiteral("kx/stt_scheme")).toLower();
    *tls = configured == QLatin1String("wss");
    if (!configured.isEmpty() && !*tls && configured != QLatin1String("ws"))
        qCWarning(lcKx).noquote() << "[kx] stt_scheme" << configured << "is neither ws nor wss; using ws";
    return QUrl((*tls ? QStringLiteral("wss://") : QStringLiteral("ws://")) + addresses.first());
}

void RQKXWebSocketManager::openSocketWithUrl(const QStringList& addresses)
{
    // Detaching first keeps the previous socket's events, including its close, away from this run.
    m_connection.detach();
    bool tls = false;
    const QUrl url = socketUrl(addresses, &tls);
    qCInfo(lcKx).noquote() << QStringLiteral("----GET----%1-----").arg(url.toString());
    // The close flag stays as the run has it: after a short press the stop frame may be
    // queued already, and a close must then end the run.
    m_connection.open(url, tls, s_openTimeoutMs);
}

void RQKXWebSocketManager::closewebsocket()
{
    // m_run.close() runs either way, so a close during the lookup still ends the run.
    if (m_connection.hasSocket())
        qCInfo(lcKx) << "close kx websocket-----";
    m_run.close();
}

// A new record is made at each authentication, the stop frame included; sendChunk then reuses it
// for every chunk.
std::shared_ptr<RQKXWebSocketSendDataParam> RQKXWebSocketManager::freshSendDataParam()
{
    auto record = std::make_shared<RQKXWebSocketSendDataParam>();
    record->body = std::make_shared<RQKXWebSocketSendDataBodyParam>();
    record->cmd = 26;
    record->flags = 16;
    record->lrc = 0;
    record->sessionId = 0;
    return record;
}

QString RQKXWebSocketManager::signAuthentication(RQKXWebSocketAuthenticationParam& param,
                                                 std::optional<qint64> state, const QLoggingCategory& log)
{
    // Logs the param as the caller left it, before the fields below are overwritten.
    qCInfo(log).noquote() << QStringLiteral("KXwebsocket提交参数--%1--").arg(masked(param.toJSONString()));
    param.cmd = 27;
    param.flags = 16;
    param.lrc = 0;
    // The fixed header values are written on every call, overriding whatever the caller set.
    param.sessionId = 100;
    if (!param.body)
        param.body = std::make_shared<RQKXWebSocketAuthenticationBodyParam>();
    if (!param.body->body)
        param.body->body = std::make_shared<RQKXWebSocketAuthenticationBody>();
    RQKXWebSocketAuthenticationBody& body = *param.body->body;
    const ServiceSettings settings = ServiceSettings::load();
    body.salt = getCurrentTimes();
    qCInfo(log).noquote() << QStringLiteral("date %1").arg(body.salt);
    // Without a state the body keeps its previous value, which starts at 0;
    // authenticationWithParam always passes one: 0 at the open, 1 for the stop frame.
    if (state)
        body.state = *state;
    body.appKey = settings.credential(QStringLiteral("kx/app_key"));
    // If this string is null, the sign uses "(null)" while the deviceId field itself stays null.
    body.deviceId = UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("MouseSerialNumber"));
    qCInfo(log).noquote() << QStringLiteral("---deviceIdStr----%1")
                                 .arg(body.deviceId.isNull() ? QStringLiteral("(null)") : body.deviceId);
    body.encoding = QStringLiteral("1");
    // Computed last: every signed field, including the caller's lang, must hold its final value
    // here, or the sign no longer matches the frame.
    body.sign = signFor(body.appKey, body.deviceId, body.encoding, body.lang, body.salt,
                        settings.credential(QStringLiteral("kx/secret")));
    const QString frame = param.toJSONString();
    qCInfo(log).noquote() << QStringLiteral("---kxWebSocket ---%1").arg(masked(frame));
    return frame;
}

void RQKXWebSocketManager::authenticationWithParam(long long state)
{
    m_currentSendDataParam = freshSendDataParam();
    if (!m_run.isSending())
        m_count = 0; // a recording under way keeps its place: no chunk goes out twice

    const QString frame = signAuthentication(*m_currentParam, state, lcKx());
    RQVexoLogManager::setLogWithLog(QStringLiteral("KXWebSocket鉴权参数-------%1").arg(masked(frame)));
    m_connection.send(frame); // a stop frame before the open event waits there, in order
}

void RQKXWebSocketManager::sendMessage(const QByteArray& data, RQSocketResultBlock callBack)
{
    // Replies to an earlier recording are dropped before the new one is taken.
    m_resultArray.clear();
    m_sendData = data;
    qCInfo(lcKx).noquote() << QStringLiteral("-sendMessage--%1---").arg(data.size());
    // startSending runs here only when m_run.takeRecording returns true; onConnected can also
    // start it later from m_sendData.
    if (m_run.takeRecording(data.isEmpty(), std::move(callBack)))
        startSending();
}

void RQKXWebSocketManager::sendChunk(const QByteArray& chunk, bool first)
{
    // The one record is reused: each chunk overwrites the previous audiobuffer before
    // serialisation.
    m_currentSendDataParam->body->audiobuffer = RQParamTools::base64WithData(chunk);
    const QString frame = m_currentSendDataParam->toJSONString();
    // The frame goes out first: the log can wait, the service should not. Before the open
    // event it waits there and follows the authentication frame.
    m_connection.send(frame);
    // Only the first chunk's frame is logged in full; it holds audio but no appKey or sign.
    if (first)
        RQVexoLogManager::setLogWithLog(QStringLiteral("KXWebSocket首帧参数-------%1").arg(frame));
}

void RQKXWebSocketManager::startSending()
{
    // Normally set by authenticationWithParam; created here when audio is sent before any
    // authentication.
    if (!m_currentSendDataParam)
        m_currentSendDataParam = freshSendDataParam();
    const int length = static_cast<int>(m_sendData.size());
    // Worked numbers: 20000 bytes give frameSize 7440 and total 2 + 1 = 3, and 5000 bytes give
    // frameSize 5000 and total 1.
    m_frameSize = length < kChunkSize ? length : kChunkSize;
    m_total = length / m_frameSize + (length % m_frameSize ? 1 : 0);
    m_resultArray.clear(); // a restart forgets the replies of the dropped connection
    qCInfo(lcKx).noquote() << QStringLiteral("--------%1").arg(m_frameSize);
    // The first chunk goes out at once, so m_count starts at 1 and the pacer's ticks carry on from
    // the second.
    sendChunk(m_sendData.left(m_frameSize), true);
    m_count = 1;
    m_run.sendingStarted();
    m_pacer.start();
}

void RQKXWebSocketManager::sendData()
{
    // For 20000 bytes, the first tick (count 1) sends bytes 7440 to 14879, and the second (count 2
    // = total - 1) sends the last 5120 and then the stop frame.
    if (m_count == m_total - 1) {
        const QByteArray last = m_sendData.mid(qsizetype(m_count) * m_frameSize);
        qCInfo(lcKx).noquote() << QStringLiteral("最后一帧22222--------%1").arg(last.size());
        sendChunk(last, false);
        m_run.lastFrameSent();
        authenticationWithParam(1);
    } else if (m_count >= m_total) {
        m_run.lastFrameSent();
        authenticationWithParam(1);
    } else {
        const QByteArray chunk = m_sendData.mid(qsizetype(m_count) * m_frameSize, m_frameSize);
        qCInfo(lcKx).noquote() << QStringLiteral("--------%1").arg(chunk.size());
        sendChunk(chunk, false);
        // Only this branch asks the pacer for another tick; both stop branches do not.
        m_pacer.next();
    }
    m_count += 1;
}

void RQKXWebSocketManager::failConnection(const RQError& error, bool notify)
{
    // The status reads failed even when the run has already ended and nothing else happens.
    m_socketStatus = RQSocketStatusFailed;
    if (m_run.hasEnded())
        return; // the run has its completed list, or was closed
    qCWarning(lcKx).noquote() << QStringLiteral("didFailWithError---%1").arg(error.description());
    if (notify)
        NotificationCenter::defaultCenter().postNotificationName(kErrorNotification);
    m_run.fail(error);
}

void RQKXWebSocketManager::onConnected()
{
    qCInfo(lcKx) << "webSocketDidOpenkx";
    m_socketStatus = RQSocketStatusOpen;
    // The authentication frame goes out first, then flushPending releases the chunks and stop
    // frame queued before the open, so they follow it.
    authenticationWithParam(0);
    m_connection.flushPending();
    if (m_run.opened())
        startSending(); // a restart: the recording from its first chunk
}

void RQKXWebSocketManager::onTextMessage(const QString& message)
{
    if (!m_run.takeReply()) {
        // The run has its completed list: whatever the service sends after it is not the run's.
        m_socketStatus = RQSocketStatusClosed;
        qCWarning(lcKx).noquote()
            << QStringLiteral("KXWebSocket after the end of the run, dropped and closed---%1").arg(message);
        RQVexoLogManager::setLogWithLog(
            QStringLiteral("KXWebSocket reply after the end of the run dropped, connection closed---%1----%2")
                .arg(m_count)
                .arg(message));
        return;
    }
    RQVexoLogManager::setLogWithLog(QStringLiteral("KXWebSocket---%1----%2").arg(m_count).arg(message));
    qCInfo(lcKx).noquote() << QStringLiteral("KXWebSocket---%1 ---%2").arg(m_count).arg(message);
    m_socketStatus = RQSocketStatusReply;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8(), &parseError);
    // A reply that is not a JSON object posts the error notification but neither fails nor ends
    // the run.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcKx).noquote() << QStringLiteral("json解析失败：%1").arg(parseError.errorString());
        NotificationCenter::defaultCenter().postNotificationName(kErrorNotification);
        return;
    }
    const QJsonObject object = document.object();
    // A missing or non-integer cmd reads as 0, so the reply is taken as a recognition result.
    if (object.value(QStringLiteral("cmd")).toInteger() == 27) {
        auto reply = JSONRecord::decode<RQKXWebSocketAuthenticationResult>(object);
        // A reply that does not decode into the record is dropped without any notification.
        if (!reply)
            return;
        qCInfo(lcKx).noquote() << QStringLiteral("----authen--%1----").arg(reply->toJSONString());
        RQKXWebSocketAuthenticationBodyContentResult content;
        // The content is JSON inside a string, decoded a second time; content that fails to decode
        // counts as code 0 and so as a refusal.
        const qint64 code = content.initWithString(reply->body->content) ? content.code : 0;
        if (code != 8000) {
            // Also keeps the recognition-path code notification below from posting again in this
            // run.
            m_isError = true;
            NotificationCenter::defaultCenter().postNotificationName(
                kCodeNotification, nullptr,
                {{QStringLiteral("object"), QStringLiteral("转义错误码:%1").arg(code)}});
            // The service refused the run: reconnecting would only be refused again.
            qCWarning(lcKx).noquote()
                << QStringLiteral("the service refused the authentication with code %1").arg(code);
            m_run.fail(RQError(
                RQError::Domain::Service, int(code),
                QStringLiteral("The speech service refused the authentication with code %1").arg(code)));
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
    // Undecodable content leaves completed and code at 0, so the reply is treated as a partial
    // result.
    if (content.initWithString(reply->body->content)) {
        completed = content.completed;
        code = content.code;
    }
    // The completing reply joins the list first, so the delivered list ends with it; the run is
    // marked complete before delivery.
    if (completed == 1) {
        m_resultArray.append(reply);
        m_run.complete();
        m_run.deliver(1, QVariant::fromValue(m_resultArray));
    } else if (!m_isBack) {
        m_run.deliver(1, QVariant::fromValue(reply));
        m_resultArray.append(reply);
    } else {
        m_resultArray.append(reply);
    }
    // A nonzero code only notifies, at most once per run, and does not end the run.
    if (code != 0 && !m_isError) {
        m_isError = true;
        NotificationCenter::defaultCenter().postNotificationName(
            kCodeNotification, nullptr,
            {{QStringLiteral("object"), QStringLiteral("转义错误码:%1").arg(code)}});
    }
}

void RQKXWebSocketManager::onClosed(const QString& reason)
{
    qCInfo(lcKx).noquote() << QStringLiteral("didCloseWithCodeKX---%1").arg(reason);
    m_socketStatus = RQSocketStatusClosed;
    // While audio is still to be sent: a new lookup and connection, and a recording under
    // way starts again from its first chunk after the authentication.
    if (const std::optional<RQError> failure = m_run.closed())
        failConnection(*failure, false);
}

void RQKXWebSocketManager::onPong(const QByteArray& payload)
{
    qCInfo(lcKx).noquote() << QStringLiteral("didReceivePong----%1").arg(QString::fromUtf8(payload));
}
