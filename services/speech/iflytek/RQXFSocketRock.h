#pragma once

#include "services/speech/RQStreamingSocket.h"
#include "services/speech/iflytek/RQDictationWebSocketParam.h"

#include <memory>

class RQDictationUploadParam;

// The socket client of the streaming iFlytek driver: one shared instance. A connect signs
// and opens a connection to wss://<[iflytek] iat_host>/v2/iat as the dictation client
// does; the driver hands it the first, middle and last audio frames while it captures.
//
// Its callback gets (0, RQDictationUploadResult) for each reply, the last one with
// data.status 2 ending the stream; (code, reply) for a reply with the service's error code
// (or (code, RQError) when such a reply carries no result); (1, RQError) for a failure, a
// reply that does not decode, or no final reply in time; (1, "断开连接") for a close.
class RQXFSocketRock : public RQStreamingSocket
{
    Q_OBJECT
public:
    static RQXFSocketRock* xf_SocketRockManager();

    void connectWithDictationParam(std::shared_ptr<RQDictationWebSocketParam> param);
    // The first frame (common, business with ptt from the "k_symbolSwitchOn" switch, data
    // status 0), a middle frame (status 1), the last frame (status 2).
    void sendHeader(const QByteArray& audio) override;
    void sendMiddle(const QByteArray& audio) override;
    void sendEnd(const QByteArray& audio) override;

    long long xf_socketRockStatus() const { return m_status; }
    const Callback& xf_SocketRockCallback() const { return callback(); }
    const std::shared_ptr<RQDictationWebSocketParam>& dictationCurrentParam() const { return m_param; }

private:
    explicit RQXFSocketRock(QObject* parent = nullptr);
    void sendFrame(const RQDictationUploadParam& frame);

    void onOpened() override;
    void onTextMessage(const QString& message) override;
    void onFailed(const RQError& error) override;
    void onClosed(const QString& reason) override;

    std::shared_ptr<RQDictationWebSocketParam> m_param;
};
