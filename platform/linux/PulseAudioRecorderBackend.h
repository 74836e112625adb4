#pragma once

#include "platform/AudioRecorderBackend.h"

// The sound server (PulseAudio, or PipeWire's PulseAudio service): the default
// source's description is the device name; its volume is set through the server.
class PulseAudioRecorderBackend : public AudioRecorderBackend
{
public:
    std::optional<QString> defaultInputDeviceName() override;
    bool setDefaultInputVolume(float volume) override;
    std::unique_ptr<AudioFileRecorder> createRecorder(const QString& path, const Settings& settings,
                                                      QString* error) override;
};
