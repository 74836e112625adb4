/*
 * Speaks the KX speech service's websocket protocol for the streaming base class. A connect first
 * looks up the server address through RQCommonExecutor and opens the socket only when the answer
 * arrives. On open, an authentication frame goes out ahead of any audio chunks that were queued.
 * Every chunk reuses one send-data record filled with fresh base64 audio, and sendEnd sends a
 * signed stop frame. Replies are parsed, then logged (authentication), passed on through
 * deliver(), or used to end the stream through finish() once one is completed. Failures and closes
 * end it as well, and m_status follows the latest event.
 */
#include "services/speech/kx/RQKXSocketRock.h"

#include "services/net/JSONRecord.h"
#include "services/net/RQCommonExecutor.h"
#include "services/net/RQParamTools.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationBody.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationBodyParam.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationResult.h"
#include "services/speech/kx/RQKXWebSocketManager.h"
#include "services/speech/kx/RQKXWebSocketSendDataBodyContentResult.h"
#include "services/speech/kx/RQKXWebSocketSendDataBodyParam.h"
#include "services/speech/kx/RQKXWebSocketSendDataBodyResult.h"
#include "services/support/RQVexoLogManager.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QStringList>

#include <utility>

Q_LOGGING_CATEGORY(lcKxStream, "vexo.kx.stream")

RQKXSocketRock* RQKXSocketRock::kx_SocketRockManager()
{
    static RQKXSocketRock* instance = new RQKXSocketRock();
    return instance;
}

RQKXSocketRock::RQKXSocketRock(QObject* parent) : RQStreamingSocket(lcKxStream(), parent) {}

// The body's content is itself a JSON string that is parsed into a content record. The result is
// false when there is no body, the content does not parse, or completed is anything but 1.
bool RQKXSocketRock::isCompleted(const RQKXWebSocketSendDataResult& reply)
{
    RQKXWebSocketSendDataBodyContentResult content;
    return reply.body && content.initWithString(reply.body->content) && content.completed == 1;
}

void RQKXSocketRock::connectWithDictationParam(std::shared_ptr<RQKXWebSocketAuthenticationParam> param)
{
    // A null param is replaced by an empty record, so onOpened and sendEnd always have one to
    // sign.
    m_currentParam = param ? std::move(param) : std::make_shared<RQKXWebSocketAuthenticationParam>();
    m_stream.begin(); // the previous connection is cut off: none of its events arrive
    m_status = RQSocketStatusClosed;
    // Chunks handed over before the open are built on this record and wait there.
    m_currentSendDataParam = RQKXWebSocketManager::freshSendDataParam();
    // Read after begin(), so this is the new stream's generation, and the lookup answer is checked
    // against it.
    const quint64 generation = m_stream.generation();
    RQCommonExecutor::getKXWebsocketURLWithCallBack([this, generation](int code, const QVariant& object) {
        if (generation != m_stream.generation() || !m_stream.isLive())
            return; // the answer for an earlier stream, or for one that has ended
        const QStringList addresses = object.toStringList();
        // A nonzero code, an empty list or an empty first address all fail the stream with a
        // Transport error whose code is 0.
        if (code != 0 || addresses.isEmpty() || addresses.first().isEmpty()) {
            qCWarning(lcKxStream) << "the KX speech-server lookup gave no address";
            failStream(
                RQError(RQError::Domain::Transport, 0, QStringLiteral("The KX speech-server lookup failed")));
            return;
        }
        bool tls = false;
        // socketUrl builds the address from the list and reports through `tls` whether the
        // connection is secure, and the connection is opened with that choice.
        const QUrl url = RQKXWebSocketManager::socketUrl(addresses, &tls);
        m_connection.open(url, tls, s_openTimeoutMs);
        // The whole address list is logged, joined with "//".
        RQVexoLogManager::setLogWithLog(
            QStringLiteral("KXWebSocket ws地址-------%1").arg(addresses.join(QStringLiteral("//"))));
    });
}

void RQKXSocketRock::sendAuthentication(std::shared_ptr<RQKXWebSocketAuthenticationParam> param,
                                        std::optional<qint64> state)
{
    // The state is nullopt for the opening frame and 1 for the stop frame. Only the logged text is
    // masked; the frame that is sent is not.
    const QString frame = RQKXWebSocketManager::signAuthentication(*param, state, lcKxStream());
    RQVexoLogManager::setLogWithLog(
        QStringLiteral("KXWebSocket鉴权参数-------%1").arg(RQKXWebSocketManager::masked(frame)));
    m_stream.send(frame);
}

void RQKXSocketRock::sendChunk(const QByteArray& audio)
{
    // Each chunk overwrites the audio of the one shared record and is serialised at once, so every
    // frame carries only its own chunk.
    m_currentSendDataParam->body->audiobuffer = RQParamTools::base64WithData(audio);
    m_stream.send(m_currentSendDataParam->toJSONString());
}

void RQKXSocketRock::sendHeader(const QByteArray& audio)
{
    sendChunk(audio);
    RQVexoLogManager::setLogWithLog(
        QStringLiteral("KXWebSocket首帧参数-------%1").arg(m_currentSendDataParam->toJSONString()));
}

void RQKXSocketRock::sendMiddle(const QByteArray& audio)
{
    // Middle chunks log only their size in bytes.
    qCInfo(lcKxStream).noquote() << QStringLiteral("--------%1").arg(audio.size());
    sendChunk(audio);
}

void RQKXSocketRock::sendEnd(const QByteArray& audio)
{
    // An empty remainder sends no chunk, so the stop frame can follow the last middle chunk
    // directly.
    if (!audio.isEmpty())
        sendChunk(audio);
    // The stop frame is signed on a copy: the record the stream was started with keeps the
    // state it has, so it can start another stream.
    auto stop = std::make_shared<RQKXWebSocketAuthenticationParam>(*m_currentParam);
    // Both nested levels, body and body->body, are copied so that signing writes only into the
    // copy; a missing level is created empty.
    stop->body = m_currentParam->body
                     ? std::make_shared<RQKXWebSocketAuthenticationBodyParam>(*m_currentParam->body)
                     : std::make_shared<RQKXWebSocketAuthenticationBodyParam>();
    stop->body->body = stop->body->body ? std::make_shared<RQKXWebSocketAuthenticationBody>(*stop->body->body)
                                        : std::make_shared<RQKXWebSocketAuthenticationBody>();
    // State 1 is the stop state, as opposed to the nullopt that onOpened sends.
    sendAuthentication(stop, 1);
    m_stream.closingFrameSent();
}

void RQKXSocketRock::onOpened()
{
    qCInfo(lcKxStream) << "webSocketDidOpenqqqq";
    m_status = RQSocketStatusOpen;
    // The authentication goes out first, on the open socket; the frames that waited follow.
    m_currentSendDataParam = RQKXWebSocketManager::freshSendDataParam();
    sendAuthentication(m_currentParam, std::nullopt);
    m_isclosesocket = false;
    m_stream.opened();
}

void RQKXSocketRock::onTextMessage(const QString& message)
{
    qCInfo(lcKxStream).noquote() << QStringLiteral("KXWebSocket------%1").arg(message);
    RQVexoLogManager::setLogWithLog(QStringLiteral("KXWebSocket-------%1").arg(message));
    // The status becomes "reply" for every message, including one that fails to parse.
    m_status = RQSocketStatusReply;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8(), &parseError);
    // Unparseable text is only logged: the stream stays live and no callback is made.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcKxStream).noquote() << QStringLiteral("json解析失败：%1").arg(parseError.errorString());
        return;
    }
    const QJsonObject object = document.object();
    // Replies with cmd 27 never reach the decoding below, so they neither pass on nor end the
    // stream.
    if (object.value(QStringLiteral("cmd")).toInteger() == 27) {
        // The authentication reply is only logged.
        if (const auto reply = JSONRecord::decode<RQKXWebSocketAuthenticationResult>(object))
            qCInfo(lcKxStream).noquote() << QStringLiteral("----authen--%1----").arg(reply->toJSONString());
        return;
    }
    RQError error;
    const auto reply = JSONRecord::decode<RQKXWebSocketSendDataResult>(object, &error);
    if (!reply) {
        qCWarning(lcKxStream).noquote() << "a recognition reply that does not decode:" << error.description();
        // Unlike the iFlytek socket, a reply that does not decode ends the stream through
        // failStream with the decode error.
        failStream(error);
        return;
    }
    qCInfo(lcKxStream).noquote() << QStringLiteral("-----result000 ---%1").arg(reply->toJSONString());
    if (isCompleted(*reply)) {
        finish(0, QVariant::fromValue(reply)); // the completing reply ends the stream
        return;
    }
    // Replies that are not completed are partial: deliver passes them on with flag 0 and the
    // stream stays open.
    deliver(0, QVariant::fromValue(reply));
}

void RQKXSocketRock::onFailed(const RQError& error)
{
    qCWarning(lcKxStream).noquote() << QStringLiteral("didFailWithError---%1").arg(error.description());
    m_status = RQSocketStatusFailed;
    // A failure ends the stream through failStream with the connection's own error.
    failStream(error);
}

void RQKXSocketRock::onClosed(const QString& reason)
{
    qCInfo(lcKxStream).noquote() << QStringLiteral("didCloseWithCode000---%1").arg(reason);
    m_status = RQSocketStatusClosed;
    // A close ends the stream with flag 1 and a text object, which RQKXAudioManager turns into its
    // notification.
    finish(1, QStringLiteral("服务器断开"));
}
