/*
 * Wraps each recorder the inner backend makes in a TimedAudioFileRecorder on the same path and
 * remembers the newest; a failed creation clears that pointer and leaves the inner backend's error
 * text in place.
 */
#include "doubles/TimedAudioRecorderBackend.h"

TimedAudioRecorderBackend::TimedAudioRecorderBackend(std::unique_ptr<AudioRecorderBackend> inner)
    : m_inner(std::move(inner))
{
}

TimedAudioRecorderBackend::~TimedAudioRecorderBackend() = default;

std::unique_ptr<AudioFileRecorder>
TimedAudioRecorderBackend::createRecorder(const QString& path, const Settings& settings, QString* error)
{
    std::unique_ptr<AudioFileRecorder> recorder = m_inner->createRecorder(path, settings, error);
    if (!recorder) {
        m_last = nullptr;
        return nullptr;
    }
    auto timed = std::make_unique<TimedAudioFileRecorder>(path, std::move(recorder));
    m_last = timed.get();
    return timed;
}
