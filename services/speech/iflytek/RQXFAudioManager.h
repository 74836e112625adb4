#pragma once

#include "platform/AudioCapture.h"
#include "services/capture/RQAVCaptureAudio.h"
#include "services/speech/RQAudioStreamSender.h"
#include "services/speech/iflytek/RQDictationWebSocketParam.h"

#include <QObject>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

// Streams microphone audio to iFlytek dictation while it is being captured, through the
// shared RQXFSocketRock: the first frame 0.8 s after start(), the sending steps from 1.0 s
// on, frames of 8000 bytes (a quarter second); stop() ends the capture, and the rest goes
// out with the closing frame (status 2). One shared driver; nothing in the application
// starts it.
//
// Its callback takes (flag, object), 0 for a good reply: with isAllBack NO every reply on
// its own, with YES the list of replies at the final one; a failure always arrives.
class RQXFAudioManager : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void(int flag, const QVariant& object)>;

    static constexpr int kFrameSize = 8000;

    // The shared driver, made on first use on the given capture.
    static RQXFAudioManager* kx_RQXFAudioManager(AudioCapture& capture);

    void start(std::shared_ptr<RQDictationWebSocketParam> param);
    void stop();
    // A result of the socket client.
    void dealReaultWithState(int flag, const QVariant& object);

    bool isAllBack() const { return m_isAllBack; }
    void setIsAllBack(bool allBack) { m_isAllBack = allBack; }
    bool recording() const { return m_sender->recording(); }
    int frameSize() const { return m_sender->frameSize(); }
    int timeSend() const { return m_sender->timeSend(); }
    int currentIndex() const { return m_sender->currentIndex(); }
    const Callback& rq_RQXFAudioManagerCallback() const { return m_callback; }
    void setRq_RQXFAudioManagerCallback(Callback callback) { m_callback = std::move(callback); }
    RQAVCaptureAudio& CaptureAudio() { return *m_captureAudio; }
    const QVariantList& resultArray() const { return m_resultArray; }

private:
    explicit RQXFAudioManager(AudioCapture& capture, QObject* parent = nullptr);
    void initKXAudioManager(AudioCapture& capture);

    bool m_isAllBack = false;
    Callback m_callback;
    std::unique_ptr<RQAVCaptureAudio> m_captureAudio;
    std::unique_ptr<RQAudioStreamSender> m_sender;
    QVariantList m_resultArray;
};
