#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

class QLoggingCategory;
class RQAVCaptureAudio;
class RQStreamingSocket;

// Sends the audio of a capture while it is being captured, the sending steps of both
// streaming dictation drivers. The first frame goes out at the first step that finds
// audio, from the header delay on; middle frames of `frameSize` bytes follow, one a step,
// the next step at once while a whole frame is waiting. A step that has caught up with the
// capture looks again one frame's duration later while recording; after finish() the rest
// goes out (whole frames as middle frames, the remainder with the closing frame), and
// nothing is sent twice. `currentIndex` counts the bytes sent.
//
// Main thread only. A stream whose connection has ended takes no further step; one that
// captured nothing at all by the finish is given up.
class RQAudioStreamSender : public QObject
{
    Q_OBJECT
public:
    struct Timing
    {
        int frameSize;        // bytes of a frame
        int headerDelayMs;    // from begin() to the first look for the first frame
        int firstStepDelayMs; // from that look to the first sending step
        int lookAgainMs;      // a step that has caught up looks again this much later
    };
    RQAudioStreamSender(const Timing& timing, RQAVCaptureAudio& capture, RQStreamingSocket& socket,
                        const QLoggingCategory& log, bool logLengths, QObject* parent = nullptr);

    // A new stream: starts the capture (its buffer begins empty) and the steps.
    void begin();
    // Stops the capture (its buffer is final now); the rest goes out.
    void finish();
    // The stream is dropped: no further step.
    void cancel();

    bool recording() const { return m_recording; }
    int frameSize() const { return m_frameSize; }
    int timeSend() const { return m_timeSend; }
    int currentIndex() const { return m_currentIndex; }
    // The closing frame has gone out (or the stream was given up).
    bool hasEnded() const { return m_phase == Phase::Ended; }

private:
    enum class Phase { Idle, Header, Steps, Ended };

    void onTimer();
    void step();
    void senderHeader(const QByteArray& buffer);
    void senderEnd(const QByteArray& buffer);
    void schedule(int delayMs);

    const Timing m_timing;
    RQAVCaptureAudio& m_capture;
    RQStreamingSocket& m_socket;
    const QLoggingCategory& m_log;
    const bool m_logLengths; // the iFlytek driver writes the lengths of its middle and last frames
    QTimer m_timer;
    Phase m_phase = Phase::Idle;
    bool m_headerSent = false;
    bool m_stepLogged = false;
    bool m_recording = false;
    int m_frameSize = 0;
    int m_timeSend = 0;
    int m_currentIndex = 0;
};
