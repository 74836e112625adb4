#pragma once

#include "doubles/FakeAudioCapture.h"
#include "support/StandInWebSocketServer.h"

#include <QByteArray>
#include <QList>
#include <QVariant>

#include <functional>

// What a test of a streaming dictation driver needs around it: the fake microphone the
// shared driver was made on (one for the whole test executable), speech to play into it in
// real time, and the results the driver hands its callback.
class StreamingDictationRig
{
public:
    struct Result
    {
        int flag;
        QVariant object;
    };

    static FakeAudioCapture& capture();
    // "one two three four five" spoken by espeak-ng, 16 kHz 16-bit mono (about 1.6 s).
    static const QByteArray& speech();

    // Plays `pcm` into the stream the driver's capture started, in real time.
    void play(const QByteArray& pcm);
    // Hands one block to that stream now.
    void deliver(const QByteArray& pcm);
    // Everything given to play() has been captured.
    bool played() const;

    std::function<void(int, const QVariant&)> recorder();
    QList<Result> results;

    // When the stand-in received the first audio frame of a connection (-1: none).
    static qint64 firstAudioAt(const StandInWebSocketServer& server, int connection,
                               const std::function<bool(const QString&)>& isAudio);
};
