#pragma once

#include "doubles/TimedAudioFileRecorder.h"
#include "platform/AudioRecorderBackend.h"

// An audio input whose recorders note their timing (TimedAudioFileRecorder) around the
// recorders of the backend it wraps (the real sound server or the fake).
class TimedAudioRecorderBackend : public AudioRecorderBackend
{
public:
    explicit TimedAudioRecorderBackend(std::unique_ptr<AudioRecorderBackend> inner);
    ~TimedAudioRecorderBackend() override;

    std::optional<QString> defaultInputDeviceName() override { return m_inner->defaultInputDeviceName(); }
    bool setDefaultInputVolume(float volume) override { return m_inner->setDefaultInputVolume(volume); }
    std::unique_ptr<AudioFileRecorder> createRecorder(const QString& path, const Settings& settings,
                                                      QString* error) override;

    AudioRecorderBackend& inner() const { return *m_inner; }
    // The recorder made last; its owner holds it and may have destroyed it.
    TimedAudioFileRecorder* lastRecorder() const { return m_last; }

private:
    std::unique_ptr<AudioRecorderBackend> m_inner;
    TimedAudioFileRecorder* m_last = nullptr;
};
