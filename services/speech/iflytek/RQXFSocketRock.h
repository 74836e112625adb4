#pragma once

#include "services/net/RQError.h"
#include "services/speech/RQSocketStatus.h"
#include "services/speech/RQSpeechSocketConnection.h"
#include "services/speech/RQSpeechStream.h"
#include "services/speech/RQStreamingSocket.h"
#include "services/speech/iflytek/RQDictationWebSocketParam.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class RQDictationUploadParam;

// The socket client of the streaming iFlytek driver: one shared instance. A connect signs
// and opens a connection to wss://<[iflytek] iat_host>/v2/iat as the dictation client
// does; the driver hands it the first, middle and last audio frames while it captures.
//
// Its callback takes (flag, object) with 0 for a good reply: (0, RQDictationUploadResult)
// for each reply, (code, reply) for a reply with the service's error code, (1, RQError)
// for a failure, a reply that does not decode, or no final reply in time, (1, "断开连接")
// for a close. A stream ends once: with its final reply (data.status 2) or one failure;
// nothing of its connection is reported afterwards.
class RQXFSocketRock : public QObject, public RQStreamingSocket
{
    Q_OBJECT
public:
    using Callback = std::function<void(int flag, const QVariant& object)>;

    static RQXFSocketRock* xf_SocketRockManager();

    void connectWithDictationParam(std::shared_ptr<RQDictationWebSocketParam> param);
    // The first frame (common, business with ptt from the "k_symbolSwitchOn" switch, data
    // status 0), a middle frame (status 1), the last frame (status 2).
    void sendHeader(const QByteArray& audio) override;
    void sendMiddle(const QByteArray& audio) override;
    void sendEnd(const QByteArray& audio) override;
    // Ends the current stream with (1, error) unless it has ended.
    void failStream(const RQError& error) override;
    // Cuts the current connection off without a word.
    void closeWebSocket();

    // The current stream has not ended.
    bool isStreaming() const override { return m_stream.isLive(); }

    long long xf_socketRockStatus() const { return m_status; }
    const Callback& xf_SocketRockCallback() const { return m_callback; }
    void setXf_SocketRockCallback(Callback callback) { m_callback = std::move(callback); }
    const std::function<void(int, const QString&)>& xf_SocketRockAuthenticationCallback() const
    {
        return m_authenticationCallback;
    }
    void setXf_SocketRockAuthenticationCallback(std::function<void(int, const QString&)> callback)
    {
        m_authenticationCallback = std::move(callback);
    }
    const std::shared_ptr<RQDictationWebSocketParam>& dictationCurrentParam() const { return m_param; }

    // The opening time-out (60 s); tests shorten it.
    static void setOpenTimeoutForTesting(int milliseconds);

private:
    explicit RQXFSocketRock(QObject* parent = nullptr);
    void sendFrame(const RQDictationUploadParam& frame);
    void finish(int flag, const QVariant& object);

    void onOpened();
    void onTextMessage(const QString& message);
    void onFailed(const RQError& error);
    void onClosed(const QString& reason);

    RQSpeechSocketConnection m_connection;
    RQSpeechStream m_stream;
    long long m_status = RQSocketStatusClosed;
    Callback m_callback;
    std::function<void(int, const QString&)> m_authenticationCallback; // kept, never called
    std::shared_ptr<RQDictationWebSocketParam> m_param;
    static int s_openTimeoutMs;
};
