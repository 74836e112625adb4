#pragma once

#include "platform/AudioCapture.h"
#include "services/capture/RQAVCaptureAudio.h"
#include "services/speech/RQAudioStreamSender.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationParam.h"
#include "services/speech/kx/RQKXWebSocketSendDataResult.h"

#include <QList>
#include <QObject>
#include <QVariant>

#include <functional>
#include <memory>

// Streams microphone audio to the KX speech-to-text service while it is being captured,
// through the shared RQKXSocketRock: the first chunk 1.0 s after start(), the sending steps
// right after it, chunks of 1024 bytes (32 ms); stop() ends the capture, and the rest goes
// out with the stop frame. One shared driver; nothing in the application starts it.
//
// Its callback takes (0, reply) for each partial reply with isAllBack NO, and (0, the list
// of replies) at the completing one; a failure or a close posts
// "RQKXAudioManagerNSNotificationCenter" and gives the callback nothing.
class RQKXAudioManager : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void(int flag, const QVariant& object)>;
    using Replies = QList<std::shared_ptr<RQKXWebSocketSendDataResult>>;

    static constexpr int kFrameSize = 1024;

    // The shared driver, made on first use on the given capture.
    static RQKXAudioManager* kx_KXAudioManager(AudioCapture& capture);

    void start(std::shared_ptr<RQKXWebSocketAuthenticationParam> param);
    void stop();
    // A result of the socket client.
    void dealReaultWithState(int flag, const QVariant& object);

    bool isAllBack() const { return m_isAllBack; }
    void setIsAllBack(bool allBack) { m_isAllBack = allBack; }
    bool recording() const { return m_sender->recording(); }
    int frameSize() const { return m_sender->frameSize(); }
    int timeSend() const { return m_sender->timeSend(); }
    int currentIndex() const { return m_sender->currentIndex(); }
    const Callback& rq_KXAudioManagerCallback() const { return m_callback; }
    void setRq_KXAudioManagerCallback(Callback callback) { m_callback = std::move(callback); }
    RQAVCaptureAudio& CaptureAudio() { return *m_captureAudio; }
    const Replies& resultArray() const { return m_resultArray; }

private:
    explicit RQKXAudioManager(AudioCapture& capture, QObject* parent = nullptr);
    void initKXAudioManager(AudioCapture& capture);

    bool m_isAllBack = false;
    Callback m_callback;
    std::unique_ptr<RQAVCaptureAudio> m_captureAudio;
    std::unique_ptr<RQAudioStreamSender> m_sender;
    Replies m_resultArray;
};
