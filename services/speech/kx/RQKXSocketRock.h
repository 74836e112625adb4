#pragma once

#include "services/speech/RQStreamingSocket.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationParam.h"
#include "services/speech/kx/RQKXWebSocketSendDataParam.h"
#include "services/speech/kx/RQKXWebSocketSendDataResult.h"

#include <memory>
#include <optional>

// The socket client of the streaming KX driver: one shared instance. A connect looks the
// socket addresses up and opens a websocket to the first, which authenticates at its open
// event; the driver hands it audio chunks while it captures, and the last chunk with the
// stop frame. Frames handed over before the open wait behind the authentication frame.
//
// Its callback gets (0, RQKXWebSocketSendDataResult) for each recognition reply, the
// completing one ending the stream; (1, RQError) for a failure (of the lookup, the
// connection, a reply that does not decode, no final reply in time); (1, "服务器断开") for a
// close.
class RQKXSocketRock : public RQStreamingSocket
{
    Q_OBJECT
public:
    static RQKXSocketRock* kx_SocketRockManager();

    void connectWithDictationParam(std::shared_ptr<RQKXWebSocketAuthenticationParam> param);
    // The first chunk, a middle chunk, and the last chunk (none when empty) followed by the
    // stop frame (state 1, signed afresh).
    void sendHeader(const QByteArray& audio) override;
    void sendMiddle(const QByteArray& audio) override;
    void sendEnd(const QByteArray& audio) override;

    // A recognition reply whose content says completed 1 (a content that does not decode
    // does not complete).
    static bool isCompleted(const RQKXWebSocketSendDataResult& reply);

    bool isclosesocket() const { return m_isclosesocket; }
    long long kx_socketRockStatus() const { return m_status; }
    const Callback& kx_SocketRockCallback() const { return callback(); }
    const std::shared_ptr<RQKXWebSocketAuthenticationParam>& currentParam() const { return m_currentParam; }
    const std::shared_ptr<RQKXWebSocketSendDataParam>& currentSendDataParam() const
    {
        return m_currentSendDataParam;
    }

private:
    explicit RQKXSocketRock(QObject* parent = nullptr);
    void sendChunk(const QByteArray& audio);
    void sendAuthentication(std::shared_ptr<RQKXWebSocketAuthenticationParam> param,
                            std::optional<qint64> state);

    void onOpened() override;
    void onTextMessage(const QString& message) override;
    void onFailed(const RQError& error) override;
    void onClosed(const QString& reason) override;

    bool m_isclosesocket = false;
    std::shared_ptr<RQKXWebSocketAuthenticationParam> m_currentParam;
    std::shared_ptr<RQKXWebSocketSendDataParam> m_currentSendDataParam;
};
