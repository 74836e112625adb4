#pragma once

#include "platform/AudioFileRecorder.h"

#include <QString>

#include <memory>
#include <optional>

// The platform's audio input: the default capture device and file recorders on it.
class AudioRecorderBackend
{
public:
    // Linear PCM, interleaved, little-endian integer samples (8-bit samples are unsigned).
    struct Settings
    {
        int sampleRate = 16000;
        int bitsPerSample = 16;
        int channels = 1;
    };

    virtual ~AudioRecorderBackend() = default;

    // The name (description) of the default capture device; nothing when there is no
    // device or its name cannot be read.
    virtual std::optional<QString> defaultInputDeviceName() = 0;
    // Sets the default capture device's input volume, `volume` 1.0 being the platform's
    // maximum (100 %); values outside 0.0 to 1.0 are clamped. False when nothing was set.
    virtual bool setDefaultInputVolume(float volume) = 0;
    // A recorder that will write to `path` (created or emptied now, mode 0600); nothing,
    // with `error` filled, when the file cannot be written or the settings are not supported.
    virtual std::unique_ptr<AudioFileRecorder> createRecorder(const QString& path, const Settings& settings,
                                                              QString* error) = 0;
};
