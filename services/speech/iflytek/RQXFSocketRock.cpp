#include "services/speech/iflytek/RQXFSocketRock.h"

#include "platform/foundation/UserDefaults.h"
#include "services/net/JSONRecord.h"
#include "services/net/ServiceSettings.h"
#include "services/speech/iflytek/RQDictationUploadParam.h"
#include "services/speech/iflytek/RQDictationUploadResult.h"
#include "services/speech/iflytek/RQWebSocketManager.h"
#include "services/support/RQVexoLogManager.h"

#include <QAbstractSocket>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QTimer>

#include <utility>

Q_LOGGING_CATEGORY(lcXfStream, "vexo.iat.stream")

int RQXFSocketRock::s_openTimeoutMs = 60000;

RQXFSocketRock* RQXFSocketRock::xf_SocketRockManager()
{
    static RQXFSocketRock* instance = new RQXFSocketRock();
    return instance;
}

RQXFSocketRock::RQXFSocketRock(QObject* parent) : QObject(parent), m_stream(m_connection)
{
    connect(&m_connection, &RQSpeechSocketConnection::opened, this, &RQXFSocketRock::onOpened);
    connect(&m_connection, &RQSpeechSocketConnection::textReceived, this, &RQXFSocketRock::onTextMessage);
    connect(&m_connection, &RQSpeechSocketConnection::failed, this, &RQXFSocketRock::onFailed);
    connect(&m_connection, &RQSpeechSocketConnection::closed, this, &RQXFSocketRock::onClosed);
    connect(&m_connection, &RQSpeechSocketConnection::pongReceived, this,
            [](const QByteArray& payload) {
                qCInfo(lcXfStream).noquote()
                    << QStringLiteral("didReceivePong----%1").arg(QString::fromUtf8(payload));
            });
    connect(&m_stream, &RQSpeechStream::replyTimedOut, this, [this] {
        qCWarning(lcXfStream) << "no final reply from the dictation service";
        finish(1, QVariant::fromValue(RQError(RQError::Domain::Transport, QAbstractSocket::SocketTimeoutError,
                                              QStringLiteral("The dictation service sent no final reply"))));
    });
}

void RQXFSocketRock::setOpenTimeoutForTesting(int milliseconds)
{
    s_openTimeoutMs = milliseconds;
}

void RQXFSocketRock::connectWithDictationParam(std::shared_ptr<RQDictationWebSocketParam> param)
{
    m_param = param ? std::move(param) : std::make_shared<RQDictationWebSocketParam>();
    m_stream.begin(); // the previous connection is cut off: none of its events arrive
    m_status = RQSocketStatusClosed;
    const ServiceSettings settings = ServiceSettings::load();
    const QString host = settings.value(QStringLiteral("iflytek/iat_host"));
    if (host.isEmpty()) {
        const QString text =
            QStringLiteral("No dictation host: set %1 in %2")
                .arg(ServiceSettings::describeKey(QStringLiteral("iflytek/iat_host")), settings.path());
        qCWarning(lcXfStream).noquote() << text;
        QTimer::singleShot(0, this, [this, text, generation = m_stream.generation()] {
            if (generation == m_stream.generation())
                failStream(RQError(RQError::Domain::Settings, 0, text));
        });
        return;
    }
    m_connection.open(RQWebSocketManager::signedUrl(*m_param, settings, host), true, s_openTimeoutMs);
}

void RQXFSocketRock::closeWebSocket()
{
    m_stream.end();
}

void RQXFSocketRock::sendFrame(const RQDictationUploadParam& frame)
{
    // Before the open event the frame waits there, in order.
    m_stream.send(frame.toJSONString());
}

void RQXFSocketRock::sendHeader(const QByteArray& audio)
{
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
    sendFrame(*RQWebSocketManager::dataFrame(1, audio));
}

void RQXFSocketRock::sendEnd(const QByteArray& audio)
{
    const auto frame = RQWebSocketManager::dataFrame(2, audio);
    sendFrame(*frame);
    qCInfo(lcXfStream).noquote() << QStringLiteral("----end param --%1").arg(frame->toJSONString());
    m_stream.closingFrameSent();
}

void RQXFSocketRock::failStream(const RQError& error)
{
    finish(1, QVariant::fromValue(error));
}

void RQXFSocketRock::finish(int flag, const QVariant& object)
{
    if (!m_stream.end())
        return;                           // the stream has ended already
    const Callback callback = m_callback; // the callback may start the next stream
    if (callback)
        callback(flag, object);
}

void RQXFSocketRock::onOpened()
{
    qCInfo(lcXfStream) << "webSocketDidOpen222";
    m_status = RQSocketStatusOpen;
    m_stream.opened();
}

void RQXFSocketRock::onTextMessage(const QString& message)
{
    qCInfo(lcXfStream).noquote() << QStringLiteral("didReceiveMessage------%1").arg(message);
    RQVexoLogManager::setLogWithLog(QStringLiteral("XFWebSocket------%1").arg(message));
    m_status = RQSocketStatusReply;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8(), &parseError);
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
        finish(code != 0 ? code : 1, QVariant::fromValue(error));
        return;
    }
    if (reply->code != 0) {
        finish(reply->code, QVariant::fromValue(reply));
        return;
    }
    if (reply->data->status == 2) {
        finish(0, QVariant::fromValue(reply)); // the final reply ends the stream
        return;
    }
    const Callback callback = m_callback;
    if (callback)
        callback(0, QVariant::fromValue(reply));
}

void RQXFSocketRock::onFailed(const RQError& error)
{
    qCWarning(lcXfStream).noquote() << QStringLiteral("didFailWithError---%1").arg(error.description());
    RQVexoLogManager::setLogWithLog(
        QStringLiteral("XFWebSocket didFailWithError------%1").arg(error.description()));
    m_status = RQSocketStatusFailed;
    finish(1, QVariant::fromValue(error));
}

void RQXFSocketRock::onClosed(const QString& reason)
{
    qCInfo(lcXfStream).noquote() << QStringLiteral("didCloseWithCode444---%1").arg(reason);
    RQVexoLogManager::setLogWithLog(QStringLiteral("XFWebSocket didFailWithError-------%1").arg(reason));
    m_status = RQSocketStatusClosed;
    finish(1, QStringLiteral("断开连接"));
}
