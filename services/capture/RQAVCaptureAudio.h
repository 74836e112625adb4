#pragma once

#include "platform/AudioCapture.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <memory>
#include <optional>

// Gathers the default microphone's audio, 16 kHz 16-bit mono linear PCM in the machine's
// byte order, into one growing buffer. Blocks arrive on the capture's thread while the
// caller's thread starts, stops and copies; a lock keeps appends and copies apart.
class RQAVCaptureAudio
{
public:
    // The shared instance, made on first use on the given capture.
    static RQAVCaptureAudio& CaptureAudioManager(AudioCapture& capture);
    // A capture of its own (the caller owns it).
    static std::unique_ptr<RQAVCaptureAudio> initAVCapture(AudioCapture& capture);

    // Takes the default capture source now; without one (no sound server) it logs
    // "Error getting video input device: ..." and goes on without an input.
    explicit RQAVCaptureAudio(AudioCapture& capture);
    ~RQAVCaptureAudio();
    RQAVCaptureAudio(const RQAVCaptureAudio&) = delete;
    RQAVCaptureAudio& operator=(const RQAVCaptureAudio&) = delete;

    // Empties the buffer and starts capturing (a running capture goes on).
    void start();
    // Stops capturing and writes the buffer, without a header, to Documents/testAudio.pcm
    // (replaced atomically, mode 0600).
    void stop();
    // A copy of what was captured since the last start().
    QByteArray bufferData() const;

    static const AudioCapture::Format& audioSettings();
    static QString testAudioPath();

private:
    void initAVcaptureSession();
    // Capture thread.
    void captureOutput(const QByteArray& block);

    AudioCapture& m_capture;
    std::optional<AudioCapture::SourceInfo> m_audioDevice;
    std::unique_ptr<AudioCaptureStream> m_session;
    mutable QMutex m_bufferLock;
    QByteArray m_bufferDataCache;
};
