/*
 * Speaks iFlytek dictation's websocket protocol for the streaming base class, turning socket
 * events and replies into deliver(), finish() or failStream() calls on that base. Signing and
 * frame building come from RQWebSocketManager's static helpers. The base's m_stream cuts off the
 * old connection at begin(), holds frames sent before the open and releases them at opened().
 * Frames go out as one header, any number of middles and one end, and the end also marks the
 * closing frame on the stream. m_status follows the latest event: closed, open, reply or failed.
 */
#include "services/speech/iflytek/RQXFSocketRock.h"

#include "platform/foundation/UserDefaults.h"
#include "services/net/JSONRecord.h"
#include "services/net/ServiceSettings.h"
#include "services/speech/iflytek/RQDictationUploadParam.h"
#include "services/speech/iflytek/RQDictationUploadResult.h"
#include "services/speech/iflytek/RQWebSocketManager.h"
#include "services/support/RQVexoLogManager.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLoggingCategory>

#include <utility>

Q_LOGGING_CATEGORY(lcXfStream, "vexo.iat.stream")

RQXFSocketRock* RQXFSocketRock::xf_SocketRockManager()
{
    static RQXFSocketRock* instance = new RQXFSocketRock();
    return instance;
}

RQXFSocketRock::RQXFSocketRock(QObject* parent) : RQStreamingSocket(lcXfStream(), parent) {}

void RQXFSocketRock::connectWithDictationParam(std::shared_ptr<RQDictationWebSocketParam> param)
{
    // A null param is replaced by an empty record, so signedUrl always has an object to write the
    // host, date and authorization into.
    m_param = param ? std::move(param) : std::make_shared<RQDictationWebSocketParam>();
    m_stream.begin(); // the previous connection is cut off: none of its events arrive
    // Reset before signing, so a failed sign does not leave the previous connection's open or
    // reply state showing.
    m_status = RQSocketStatusClosed;
    RQError missing;
    const std::optional<QUrl> url =
        RQWebSocketManager::signedUrl(*m_param, ServiceSettings::load(), &missing);
    if (url)
        m_connection.open(*url, true, s_openTimeoutMs);
    else
        m_stream.later([this, missing] { failStream(missing); });
}

void RQXFSocketRock::sendFrame(const RQDictationUploadParam& frame)
{
    // Before the open event the frame waits there, in order.
    m_stream.send(frame.toJSONString());
}

void RQXFSocketRock::sendHeader(const QByteArray& audio)
{
    // The switch is read again for each header; when it is on, ptt is 1, otherwise 0.
    const bool symbols = UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("k_symbolSwitchOn"));
    qCInfo(lcXfStream).noquote() << (symbols ? QStringLiteral("开启符号") : QStringLiteral("开启去掉"));
    const auto frame = RQWebSocketManager::firstFrame(audio, symbols ? 1 : 0);
    sendFrame(*frame);
    const QString logged = RQWebSocketManager::withoutCommon(*frame); // no application id in logs
    qCInfo(lcXfStream).noquote() << QStringLiteral("----header param --%1").arg(logged);
    RQVexoLogManager::setLogWithLog(QStringLiteral("XFWebSocket首帧参数-------%1").arg(logged));
}

void RQXFSocketRock::sendMiddle(const QByteArray& audio)
{
    // Status 1 marks a middle frame; middle frames are not logged, unlike the header and the end
    // frame.
    sendFrame(*RQWebSocketManager::dataFrame(1, audio));
}

void RQXFSocketRock::sendEnd(const QByteArray& audio)
{
    const auto frame = RQWebSocketManager::dataFrame(2, audio);
    sendFrame(*frame);
    // A data-only frame has no common member, so it is logged whole without leaking the
    // application id.
    qCInfo(lcXfStream).noquote() << QStringLiteral("----end param --%1").arg(frame->toJSONString());
    m_stream.closingFrameSent();
}

void RQXFSocketRock::onOpened()
{
    qCInfo(lcXfStream) << "webSocketDidOpen222";
    m_status = RQSocketStatusOpen;
    // This call lets out the frames that sendFrame queued before the open event, in order.
    m_stream.opened();
}

void RQXFSocketRock::onTextMessage(const QString& message)
{
    qCInfo(lcXfStream).noquote() << QStringLiteral("didReceiveMessage------%1").arg(message);
    RQVexoLogManager::setLogWithLog(QStringLiteral("XFWebSocket------%1").arg(message));
    // The status becomes "reply" for every message, including one that fails to parse.
    m_status = RQSocketStatusReply;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8(), &parseError);
    // Text that is not JSON, or not an object, is only logged: no callback is made and the stream
    // stays live.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcXfStream).noquote() << QStringLiteral("json解析失败：%1").arg(parseError.errorString());
        return;
    }
    RQError error;
    const auto reply = JSONRecord::decode<RQDictationUploadResult>(document.object(), &error);
    if (!reply) {
        // The service's error replies carry no result: their code is still the flag.
        const int code = document.object().value(QStringLiteral("code")).toInt();
        if (code != 0)
            error =
                RQError(RQError::Domain::Service, code,
                        QStringLiteral("The dictation service refused the stream with code %1").arg(code));
        // Example: {"code":7} with no result gives finish(7, an RQError in the Service domain);
        // with code 0 or no code, the flag is 1 and the object is the decode error.
        finish(code != 0 ? code : 1, QVariant::fromValue(error));
        return;
    }
    if (reply->code != 0) {
        // A decoded reply with a nonzero code ends the stream with that code as the flag, and the
        // reply itself as the object.
        finish(reply->code, QVariant::fromValue(reply));
        return;
    }
    if (reply->data->status == 2) {
        finish(0, QVariant::fromValue(reply)); // the final reply ends the stream
        return;
    }
    // Any other status is a partial result: deliver passes it on and the stream stays open for
    // more.
    deliver(0, QVariant::fromValue(reply));
}

void RQXFSocketRock::onFailed(const RQError& error)
{
    qCWarning(lcXfStream).noquote() << QStringLiteral("didFailWithError---%1").arg(error.description());
    RQVexoLogManager::setLogWithLog(
        QStringLiteral("XFWebSocket didFailWithError------%1").arg(error.description()));
    m_status = RQSocketStatusFailed;
    // Any connection failure reaches the callback as flag 1 with the RQError.
    finish(1, QVariant::fromValue(error));
}

void RQXFSocketRock::onClosed(const QString& reason)
{
    qCInfo(lcXfStream).noquote() << QStringLiteral("didCloseWithCode444---%1").arg(reason);
    RQVexoLogManager::setLogWithLog(QStringLiteral("XFWebSocket didFailWithError-------%1").arg(reason));
    m_status = RQSocketStatusClosed;
    // A close ends the stream with flag 1 and a QString as the object, not an RQError, so callers
    // must check the object's type.
    finish(1, QStringLiteral("断开连接"));
}
