#pragma once

#include "platform/AudioCapture.h"

// Microphone capture through the sound server (PulseAudio, or PipeWire's PulseAudio
// service): source queries on a short synchronous connection, captures on streams with a
// thread of their own (PulseAudioCaptureStream). Never starts a sound server.
class PulseAudioCapture : public AudioCapture
{
public:
    std::optional<SourceInfo> defaultSource(QString* error) override;
    std::optional<SourceInfo> source(quint32 index) override;
    std::unique_ptr<AudioCaptureStream> start(const Format& format, bool corked, BlockHandler handler,
                                              QString* error, int* status) override;
};
