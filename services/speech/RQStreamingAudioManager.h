#pragma once

#include "platform/AudioCapture.h"
#include "services/capture/RQAVCaptureAudio.h"
#include "services/speech/RQAudioStreamSender.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QLoggingCategory;
class RQStreamingSocket;

// A driver that streams microphone audio to a speech service while it is being captured:
// its capture (made when the driver is), the sending steps, and the delivery mode. The
// socket client's results come to dealReaultWithState().
class RQStreamingAudioManager : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void(int flag, const QVariant& object)>;

    // Stops the capture (which writes testAudio.pcm); the rest of the audio and the closing
    // frame go out.
    void stop();
    virtual void dealReaultWithState(int flag, const QVariant& object) = 0;

    bool isAllBack() const { return m_isAllBack; }
    void setIsAllBack(bool allBack) { m_isAllBack = allBack; }
    bool recording() const { return m_sender->recording(); }
    int frameSize() const { return m_sender->frameSize(); }
    int timeSend() const { return m_sender->timeSend(); }
    int currentIndex() const { return m_sender->currentIndex(); }
    RQAVCaptureAudio& CaptureAudio() { return *m_captureAudio; }

protected:
    struct Lines
    {
        QString start; // written at start
        QString stop;  // written at stop, when not empty
    };

    RQStreamingAudioManager(AudioCapture& capture, const RQAudioStreamSender::Timing& timing,
                            RQStreamingSocket& socket, const QLoggingCategory& log, const Lines& lines,
                            QObject* parent = nullptr);
    // A stream: the start line, `connect` on the socket client, then the capture and the steps.
    void begin(const std::function<void()>& connect);

    bool m_isAllBack = false;
    Callback m_callback;

private:
    void initKXAudioManager(AudioCapture& capture, const RQAudioStreamSender::Timing& timing,
                            RQStreamingSocket& socket, bool logLengths);

    const QLoggingCategory& m_log;
    const Lines m_lines;
    std::unique_ptr<RQAVCaptureAudio> m_captureAudio;
    std::unique_ptr<RQAudioStreamSender> m_sender;
};
