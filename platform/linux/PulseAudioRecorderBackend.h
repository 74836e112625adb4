#pragma once

#include "platform/AudioRecorderBackend.h"

#include <memory>

class PulseAudioConnection;

// The sound server (PulseAudio, or PipeWire's PulseAudio service): the default
// source's description is the device name; its volume is set through the server. One
// connection to the server, made when the input is created and kept ready, serves the
// queries and every recording.
class PulseAudioRecorderBackend : public AudioRecorderBackend
{
public:
    PulseAudioRecorderBackend();
    ~PulseAudioRecorderBackend() override;

    std::optional<QString> defaultInputDeviceName() override;
    bool setDefaultInputVolume(float volume) override;
    std::unique_ptr<AudioFileRecorder> createRecorder(const QString& path, const Settings& settings,
                                                      QString* error) override;

    PulseAudioConnection& connection() const { return *m_connection; }

private:
    std::shared_ptr<PulseAudioConnection> m_connection;
};
