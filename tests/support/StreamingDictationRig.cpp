/*
 * Shares one fake capture device and one speech clip across the test process, and records the
 * driver's callback results in the rig.
 */
#include "support/StreamingDictationRig.h"

#include "support/PulseAudioRig.h"

FakeAudioCapture& StreamingDictationRig::capture()
{
    // One instance per process, made on the first call.
    static FakeAudioCapture shared;
    return shared;
}

const QByteArray& StreamingDictationRig::speech()
{
    // Synthesized once, on first use.
    static const QByteArray clip = PulseAudioRig::speech(QStringLiteral("one two three four five"));
    return clip;
}

void StreamingDictationRig::play(const QByteArray& pcm)
{
    // Does nothing until the driver has started a stream.
    if (FakeAudioCaptureStream* stream = capture().lastStream)
        stream->play(pcm, 640, true);
}

void StreamingDictationRig::deliver(const QByteArray& pcm)
{
    if (FakeAudioCaptureStream* stream = capture().lastStream)
        stream->deliver(pcm);
}

bool StreamingDictationRig::played() const
{
    const FakeAudioCaptureStream* stream = capture().lastStream;
    return stream && stream->played();
}

std::function<void(int, const QVariant&)> StreamingDictationRig::recorder()
{
    // The callback captures this, so the rig must outlive any use of it.
    return [this](int flag, const QVariant& object) { results << Result{flag, object}; };
}

qint64 StreamingDictationRig::firstAudioAt(const StandInWebSocketServer& server, int connection,
                                           const std::function<bool(const QString&)>& isAudio)
{
    // Frames come in arrival order, so the first match is the earliest audio frame.
    for (const StandInWebSocketServer::Frame& frame : server.framesOf(connection))
        if (isAudio(frame.text))
            return frame.atNs;
    return -1;
}
