#pragma once

#include "doubles/FakeAudioFileRecorder.h"
#include "platform/AudioRecorderBackend.h"

#include <QFile>
#include <QList>

// Scriptable audio input: the default device's name, the volume writes, and the
// recorders it made (the last one is `lastRecorder`, owned by its caller).
class FakeAudioRecorderBackend : public AudioRecorderBackend
{
public:
    std::optional<QString> deviceName;
    QList<float> volumeWrites;
    bool createFails = false;
    // Given to each new recorder: the audio it records, whether its capture stream opens
    // (and why not), and whether its source is muted.
    QByteArray nextAudio;
    bool recordingStarts = true;
    AudioFileRecorder::StartFailure startFailure = AudioFileRecorder::StartFailure::NoSoundServer;
    std::optional<bool> sourceMuted = false;
    QList<Settings> createdSettings;
    FakeAudioFileRecorder* lastRecorder = nullptr;

    std::optional<QString> defaultInputDeviceName() override { return deviceName; }
    bool setDefaultInputVolume(float volume) override
    {
        volumeWrites << volume;
        return deviceName.has_value();
    }
    std::unique_ptr<AudioFileRecorder> createRecorder(const QString& path, const Settings& settings,
                                                      QString* error) override
    {
        createdSettings << settings;
        QFile file(path);
        if (createFails || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            if (error)
                *error = QStringLiteral("cannot write %1").arg(path);
            return nullptr;
        }
        auto recorder = std::make_unique<FakeAudioFileRecorder>(path);
        script(*recorder);
        lastRecorder = recorder.get();
        return recorder;
    }

protected:
    void script(FakeAudioFileRecorder& recorder) const
    {
        recorder.audio = nextAudio;
        recorder.prepareSucceeds = recordingStarts;
        recorder.recordSucceeds = recordingStarts;
        recorder.failure = startFailure;
        recorder.sourceMuted = sourceMuted;
    }
};
