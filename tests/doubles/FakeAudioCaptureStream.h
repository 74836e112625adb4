#pragma once

#include "platform/AudioCapture.h"
#include "platform/AudioCaptureStream.h"

#include <QByteArray>
#include <QMutex>

#include <atomic>
#include <functional>
#include <thread>

// A capture in progress on the fake: tests hand it blocks with deliver() from any thread,
// or let play() run a producer thread. Blocks are given in little-endian samples and handed
// on in the stream's byte order. Nothing is handed on while corked or after stop().
class FakeAudioCaptureStream : public AudioCaptureStream
{
public:
    FakeAudioCaptureStream(const AudioCapture::Format& format, bool corked,
                           AudioCapture::BlockHandler handler);
    ~FakeAudioCaptureStream() override;

    bool setCorked(bool corked, int* status) override;
    bool isCorked() const override { return m_corked; }
    void stop() override;

    // Hands one block on (on the calling thread); false when corked or stopped.
    bool deliver(const QByteArray& littleEndianBlock);
    // A producer thread that hands `pcm` on in blocks of `blockBytes`; in real time (one
    // block per block's duration) or as fast as it can. stop() ends it.
    void play(const QByteArray& pcm, int blockBytes, bool realTime);
    // The producer has handed on everything it was given.
    bool played() const { return m_played; }
    bool stopped() const { return m_stopped; }
    AudioCapture::Format format() const { return m_format; }

    // setCorked() fails (status -1) and leaves the stream as it is.
    std::atomic<bool> refuseCork{false};
    // Called from the destructor (the fake capture forgets the stream).
    std::function<void(FakeAudioCaptureStream*)> onDestroyed;

private:
    AudioCapture::Format m_format;
    AudioCapture::BlockHandler m_handler;
    QMutex m_mutex; // held while a block is handed on
    std::atomic<bool> m_corked;
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_played{false};
    std::thread m_producer;
};
