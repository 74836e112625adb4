#pragma once

#include "platform/AudioFileRecorder.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

// A recorder that notes when it started recording (steady clock) and when the first
// captured byte reached its file, then passes every call on to the recorder it wraps.
// At stop() it keeps a copy of the finished file.
class TimedAudioFileRecorder : public AudioFileRecorder
{
public:
    using Clock = std::chrono::steady_clock;

    TimedAudioFileRecorder(const QString& path, std::unique_ptr<AudioFileRecorder> inner);
    ~TimedAudioFileRecorder() override;

    bool prepareToRecord() override { return m_inner->prepareToRecord(); }
    bool record() override;
    bool recordAtTime(double delaySeconds) override { return m_inner->recordAtTime(delaySeconds); }
    bool recordForDuration(double durationSeconds) override
    {
        return m_inner->recordForDuration(durationSeconds);
    }
    bool recordAtTime(double delaySeconds, double durationSeconds) override
    {
        return m_inner->recordAtTime(delaySeconds, durationSeconds);
    }
    void pause() override { m_inner->pause(); }
    void stop() override;
    bool deleteRecording() override { return m_inner->deleteRecording(); }
    bool isRecording() const override { return m_inner->isRecording(); }
    StartFailure startFailure() const override { return m_inner->startFailure(); }
    std::optional<bool> isSourceMuted() override { return m_inner->isSourceMuted(); }
    void setMeteringEnabled(bool enabled) override { m_inner->setMeteringEnabled(enabled); }
    void updateMeters() override { m_inner->updateMeters(); }
    float peakPowerForChannel(int channel) const override { return m_inner->peakPowerForChannel(channel); }
    float averagePowerForChannel(int channel) const override
    {
        return m_inner->averagePowerForChannel(channel);
    }

    // When record() first returned true (nothing while it has not).
    std::optional<Clock::time_point> recordingSince() const { return m_recordingSince; }
    // When the file first held a byte, seen by a watcher polling its size every 0.2 ms
    // from record() until stop().
    std::optional<Clock::time_point> firstByteAt() const;
    // How long the wrapped recorder's stop() took (the first one).
    std::optional<Clock::duration> stopTook() const { return m_stopTook; }
    // The file as stop() left it.
    QByteArray recording() const { return m_recording; }

private:
    void stopWatching();

    QString m_path;
    std::unique_ptr<AudioFileRecorder> m_inner;
    std::optional<Clock::time_point> m_recordingSince;
    std::thread m_watcher;
    std::atomic<bool> m_watching{false};
    std::atomic<qint64> m_firstByteNs{0};
    std::optional<Clock::duration> m_stopTook;
    QByteArray m_recording;
    bool m_stopped = false;
};
