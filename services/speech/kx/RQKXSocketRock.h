#pragma once

#include "services/net/RQError.h"
#include "services/speech/RQSocketStatus.h"
#include "services/speech/RQSpeechSocketConnection.h"
#include "services/speech/RQSpeechStream.h"
#include "services/speech/RQStreamingSocket.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationParam.h"
#include "services/speech/kx/RQKXWebSocketSendDataParam.h"
#include "services/speech/kx/RQKXWebSocketSendDataResult.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

// The socket client of the streaming KX driver: one shared instance. A connect looks the
// socket addresses up and opens a websocket to the first, which authenticates at its open
// event; the driver hands it audio chunks while it captures, and the last chunk with the
// stop frame. Frames handed over before the open wait behind the authentication frame.
//
// Its callback takes (flag, object) with 0 for a good reply: (0, RQKXWebSocketSendDataResult)
// for each recognition reply, (1, RQError) for a failure (of the lookup, the connection, a
// reply that does not decode, no final reply in time), (1, "服务器断开") for a close. A
// stream ends once: with its completing reply or one failure.
class RQKXSocketRock : public QObject, public RQStreamingSocket
{
    Q_OBJECT
public:
    using Callback = std::function<void(int flag, const QVariant& object)>;

    static RQKXSocketRock* kx_SocketRockManager();

    void connectWithDictationParam(std::shared_ptr<RQKXWebSocketAuthenticationParam> param);
    // The first chunk, a middle chunk, and the last chunk (none when empty) followed by the
    // stop frame (state 1, signed afresh).
    void sendHeader(const QByteArray& audio) override;
    void sendMiddle(const QByteArray& audio) override;
    void sendEnd(const QByteArray& audio) override;
    // Ends the current stream with (1, error) unless it has ended.
    void failStream(const RQError& error) override;
    // Cuts the current connection off without a word.
    void closeWebSocket();

    bool isStreaming() const override { return m_stream.isLive(); }
    // A recognition reply whose content says completed 1 (a content that does not decode
    // does not complete).
    static bool isCompleted(const RQKXWebSocketSendDataResult& reply);

    bool isclosesocket() const { return m_isclosesocket; }
    long long kx_socketRockStatus() const { return m_status; }
    const Callback& kx_SocketRockCallback() const { return m_callback; }
    void setKx_SocketRockCallback(Callback callback) { m_callback = std::move(callback); }
    const std::function<void(int, const QString&)>& rq_SocketRockAuthenticationCallback() const
    {
        return m_authenticationCallback;
    }
    void setRq_SocketRockAuthenticationCallback(std::function<void(int, const QString&)> callback)
    {
        m_authenticationCallback = std::move(callback);
    }
    const std::shared_ptr<RQKXWebSocketAuthenticationParam>& currentParam() const { return m_currentParam; }
    const std::shared_ptr<RQKXWebSocketSendDataParam>& currentSendDataParam() const
    {
        return m_currentSendDataParam;
    }

    static void setOpenTimeoutForTesting(int milliseconds);

private:
    explicit RQKXSocketRock(QObject* parent = nullptr);
    void sendChunk(const QByteArray& audio);
    void sendAuthentication(std::shared_ptr<RQKXWebSocketAuthenticationParam> param,
                            std::optional<qint64> state);
    void finish(int flag, const QVariant& object);

    void onOpened();
    void onTextMessage(const QString& message);
    void onFailed(const RQError& error);
    void onClosed(const QString& reason);

    RQSpeechSocketConnection m_connection;
    RQSpeechStream m_stream;
    bool m_isclosesocket = false;
    long long m_status = RQSocketStatusClosed;
    Callback m_callback;
    std::function<void(int, const QString&)> m_authenticationCallback; // kept, never called
    std::shared_ptr<RQKXWebSocketAuthenticationParam> m_currentParam;
    std::shared_ptr<RQKXWebSocketSendDataParam> m_currentSendDataParam;
    static int s_openTimeoutMs;
};
