#pragma once

#include "platform/AudioFileRecorder.h"

#include <QFile>
#include <QStringList>

#include <optional>
#include <utility>

// A recorder that writes `audio` to its file when it stops (when its capture stream
// opened); every call is noted.
class FakeAudioFileRecorder : public AudioFileRecorder
{
public:
    explicit FakeAudioFileRecorder(const QString& path) : path(path) {}

    QString path;
    QByteArray audio; // written to the file by stop()
    bool recordSucceeds = true;
    bool prepareSucceeds = true;
    // Why preparing or recording fails, when scripted to fail.
    StartFailure failure = StartFailure::NoSoundServer;
    // What isSourceMuted() answers while the capture stream is open; the test may change
    // it while the recorder records.
    std::optional<bool> sourceMuted = false;
    bool metering = false;
    float peak = -160.0f;
    float average = -160.0f;
    QStringList calls; // "prepare", "record", "pause", "stop", ...

    bool prepareToRecord() override
    {
        calls << QStringLiteral("prepare");
        m_open = prepareSucceeds;
        m_failed = !prepareSucceeds;
        return prepareSucceeds;
    }
    bool record() override
    {
        calls << QStringLiteral("record");
        m_recording = recordSucceeds;
        m_open = m_open || recordSucceeds;
        m_failed = !recordSucceeds;
        return recordSucceeds;
    }
    bool recordAtTime(double) override
    {
        calls << QStringLiteral("recordAtTime");
        return recordSucceeds;
    }
    bool recordForDuration(double) override
    {
        calls << QStringLiteral("recordForDuration");
        return record();
    }
    bool recordAtTime(double, double) override
    {
        calls << QStringLiteral("recordAtTimeForDuration");
        return recordSucceeds;
    }
    void pause() override
    {
        calls << QStringLiteral("pause");
        m_recording = false;
    }
    void stop() override
    {
        calls << QStringLiteral("stop");
        if (m_stopped)
            return;
        m_stopped = true;
        m_recording = false;
        // A recorder whose capture stream never opened leaves the file as it was made: empty.
        const bool captured = std::exchange(m_open, false);
        QFile file(path);
        if (captured && file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(audio);
    }
    bool deleteRecording() override
    {
        calls << QStringLiteral("deleteRecording");
        stop();
        return QFile::remove(path);
    }
    bool isRecording() const override { return m_recording; }
    StartFailure startFailure() const override { return m_failed ? failure : StartFailure::None; }
    std::optional<bool> isSourceMuted() override { return m_open ? sourceMuted : std::nullopt; }
    void setMeteringEnabled(bool enabled) override { metering = enabled; }
    void updateMeters() override { calls << QStringLiteral("updateMeters"); }
    float peakPowerForChannel(int) const override { return peak; }
    float averagePowerForChannel(int) const override { return average; }

    // Test side: the delegate events of the platform recorder.
    void finish(bool ok)
    {
        if (onFinished)
            onFinished(ok);
    }
    void failEncoding(const QString& error)
    {
        if (onEncodeError)
            onEncodeError(error);
    }

private:
    bool m_recording = false;
    bool m_stopped = false;
    bool m_open = false;   // the capture stream, from a prepare or record that worked until stop
    bool m_failed = false; // the last prepare or record failed
};
