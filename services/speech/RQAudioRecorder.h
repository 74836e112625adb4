#pragma once

#include "platform/AudioFileRecorder.h"
#include "platform/AudioRecorderBackend.h"
#include "services/speech/RQVolumeSize.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

// Records the user's speech into a headerless linear PCM file while a feature key is
// held. Creating it starts the recording; stop() completes the file. Recordings made in
// the 8000 Hz 8-bit format of the product's own microphone are converted at stop() to
// the 16000 Hz 16-bit mono form that the speech services are told they receive.
class RQAudioRecorder
{
public:
    using FinishCallback = std::function<void(bool successfully, const QString& error)>;

    // What keeps the recording from holding what the user says.
    enum class Fault {
        None,    // it records (from a quiet source too)
        NoInput, // it could not start: no sound server answered, or it has no source
        Muted,   // the source was muted when the recording started or when it ended
    };

    // The recorder, already recording, or nothing (no URL, or no recorder for it).
    static std::unique_ptr<RQAudioRecorder> initWithContentsOfURL(const QUrl& url,
                                                                  AudioRecorderBackend& backend);
    // The recording settings for a default input device of that name (none: no device).
    static AudioRecorderBackend::Settings settingsForDeviceName(const std::optional<QString>& name);

    ~RQAudioRecorder();

    void stop();
    bool isRecording() const;
    // Known from the start of the recording on, and once more when stop() ends it.
    Fault fault() const { return m_fault; }
    bool recording() const { return isRecording(); }
    bool record();
    bool recordAtTime(double time);
    bool recordForDuration(double duration);
    bool recordAtTime(double time, double duration);
    void pause();
    bool deleteRecording();
    void updateMeters();
    float peakValueForChannel(int channel) const;
    float averageValueForChannel(int channel) const;

    FinishCallback finishCallback;
    float lastVolume = 0.0f;

    const AudioRecorderBackend::Settings& settings() const { return m_settings; }
    const RQVolumeSize* meterTable() const { return m_meterTable.get(); }

private:
    RQAudioRecorder(const QString& path, const AudioRecorderBackend::Settings& settings,
                    std::unique_ptr<AudioFileRecorder> recorder);
    void convertIfNeeded();

    QString m_path;
    AudioRecorderBackend::Settings m_settings;
    std::unique_ptr<AudioFileRecorder> m_audioRecorder;
    std::unique_ptr<RQVolumeSize> m_meterTable;
    bool m_converted = false;
    Fault m_fault = Fault::None;
};
