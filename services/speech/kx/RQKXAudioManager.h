#pragma once

#include "services/speech/RQStreamingAudioManager.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationParam.h"
#include "services/speech/kx/RQKXWebSocketSendDataResult.h"

#include <QList>

#include <memory>

// Streams microphone audio to the KX speech-to-text service while it is being captured,
// through the shared RQKXSocketRock: the first chunk 1.0 s after start(), the sending steps
// right after it, chunks of 1024 bytes (32 ms); stop() ends the capture, and the rest goes
// out with the stop frame. One shared driver; nothing in the application starts it.
//
// Its callback takes (0, reply) for each partial reply with isAllBack NO, and (0, the list
// of replies) at the completing one; a failure or a close posts
// "RQKXAudioManagerNSNotificationCenter" and gives the callback nothing.
class RQKXAudioManager : public RQStreamingAudioManager
{
    Q_OBJECT
public:
    using Replies = QList<std::shared_ptr<RQKXWebSocketSendDataResult>>;

    static constexpr int kFrameSize = 1024;
    // The first chunk 1.0 s after the start and the sending steps right after it; a step that
    // has caught up looks again after a chunk's duration (1024 bytes of 16 kHz 16-bit mono).
    static constexpr RQAudioStreamSender::Timing kTiming{kFrameSize, 1000, 0, 32};

    // The shared driver, made on first use on the given capture.
    static RQKXAudioManager* kx_KXAudioManager(AudioCapture& capture);

    void start(std::shared_ptr<RQKXWebSocketAuthenticationParam> param);
    void dealReaultWithState(int flag, const QVariant& object) override;

    const Callback& rq_KXAudioManagerCallback() const { return m_callback; }
    void setRq_KXAudioManagerCallback(Callback callback) { m_callback = std::move(callback); }
    const Replies& resultArray() const { return m_resultArray; }

private:
    explicit RQKXAudioManager(AudioCapture& capture, QObject* parent = nullptr);

    Replies m_resultArray;
};
