#pragma once

#include "services/speech/RQStreamingAudioManager.h"
#include "services/speech/iflytek/RQDictationWebSocketParam.h"

#include <QVariantList>

#include <memory>

// Streams microphone audio to iFlytek dictation while it is being captured, through the
// shared RQXFSocketRock: the first frame 0.8 s after start(), the sending steps from 1.0 s
// on, frames of 8000 bytes (a quarter second); stop() ends the capture, and the rest goes
// out with the closing frame (status 2). One shared driver; nothing in the application
// starts it.
//
// Its callback takes (flag, object), 0 for a good reply: with isAllBack NO every reply on
// its own, with YES the list of replies at the final one; a failure always arrives.
class RQXFAudioManager : public RQStreamingAudioManager
{
    Q_OBJECT
public:
    static constexpr int kFrameSize = 8000;
    // The first frame 0.8 s after the start, the first sending step at 1.0 s; a step that has
    // caught up looks again after a frame's duration (8000 bytes of 16 kHz 16-bit mono).
    static constexpr RQAudioStreamSender::Timing kTiming{kFrameSize, 800, 200, 250};

    // The shared driver, made on first use on the given capture.
    static RQXFAudioManager* kx_RQXFAudioManager(AudioCapture& capture);

    void start(std::shared_ptr<RQDictationWebSocketParam> param);
    void dealReaultWithState(int flag, const QVariant& object) override;

    const Callback& rq_RQXFAudioManagerCallback() const { return m_callback; }
    void setRq_RQXFAudioManagerCallback(Callback callback) { m_callback = std::move(callback); }
    const QVariantList& resultArray() const { return m_resultArray; }

private:
    explicit RQXFAudioManager(AudioCapture& capture, QObject* parent = nullptr);

    QVariantList m_resultArray;
};
