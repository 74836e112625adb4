#pragma once

#include "platform/AudioCapture.h"
#include "platform/AudioCaptureStream.h"

#include <QByteArray>

#include <atomic>
#include <memory>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

// A record stream on the sound server's default source, with a mainloop thread of its own
// ("Audio Capture Queue") on which the blocks are handed on. Never starts a sound server;
// every wait for the server is bounded.
class PulseAudioCaptureStream : public AudioCaptureStream
{
public:
    static std::unique_ptr<PulseAudioCaptureStream> open(const AudioCapture::Format& format, bool corked,
                                                         AudioCapture::BlockHandler handler, QString* error,
                                                         int* status);
    ~PulseAudioCaptureStream() override;

    bool setCorked(bool corked, int* status) override;
    bool isCorked() const override { return m_corked; }
    void stop() override;

private:
    PulseAudioCaptureStream(const AudioCapture::Format& format, bool corked,
                            AudioCapture::BlockHandler handler);
    bool connect(QString* error, int* status);
    // Waits (lock held) until `done` holds or the server has not answered in time.
    template <class Done> bool waitFor(Done done);
    // Mainloop thread: hands on every readable fragment in whole frames.
    void drainReadable();

    static void contextStateCallback(pa_context* context, void* userdata);
    static void streamStateCallback(pa_stream* stream, void* userdata);
    static void streamReadCallback(pa_stream* stream, size_t length, void* userdata);
    static void successCallback(pa_stream* stream, int success, void* userdata);

    AudioCapture::Format m_format;
    AudioCapture::BlockHandler m_handler;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    std::atomic<bool> m_corked;
    QByteArray m_partialFrame;
    int m_operationResult = -1; // -1 pending, 0 failed, 1 succeeded
};
