#pragma once

#include "platform/AudioFileRecorder.h"
#include "platform/AudioRecorderBackend.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class PulseAudioConnection;
struct pa_stream;

// Records the default capture source into a headerless PCM file: a capture stream of its
// own on the audio input's shared sound-server connection, whose mainloop thread writes
// the file. The file descriptor is written only under the mainloop lock, so stop() can
// drain what is left and close it.
class PulseAudioFileRecorder : public QObject, public AudioFileRecorder
{
    Q_OBJECT
public:
    // Takes ownership of the open file descriptor `fd` of `path`.
    PulseAudioFileRecorder(const QString& path, int fd, const AudioRecorderBackend::Settings& settings,
                           std::shared_ptr<PulseAudioConnection> connection);
    ~PulseAudioFileRecorder() override;

    bool prepareToRecord() override;
    bool record() override;
    bool recordAtTime(double delaySeconds) override;
    bool recordForDuration(double durationSeconds) override;
    bool recordAtTime(double delaySeconds, double durationSeconds) override;
    void pause() override;
    void stop() override;
    bool deleteRecording() override;
    bool isRecording() const override { return m_recording; }
    StartFailure startFailure() const override { return m_startFailure; }
    std::optional<bool> isSourceMuted() override;

    void setMeteringEnabled(bool enabled) override { m_metering = enabled; }
    void updateMeters() override;
    float peakPowerForChannel(int channel) const override;
    float averagePowerForChannel(int channel) const override;

private:
    bool openStream();
    // With the mainloop lock held: a capture stream on the connection's context.
    bool connectStreamLocked();
    void dropStreamLocked();
    void closeStream();
    void closeFile();
    // Mainloop thread (or under its lock): moves every readable fragment into the file.
    void drainReadable();
    void writeBytes(const void* data, size_t length);
    void measure(const void* data, size_t length);
    void reportErrorLater(const QString& error);

    static void streamStateCallback(pa_stream* stream, void* userdata);
    static void streamReadCallback(pa_stream* stream, size_t length, void* userdata);

    QString m_path;
    int m_fd;
    AudioRecorderBackend::Settings m_settings;
    std::shared_ptr<PulseAudioConnection> m_connection;
    pa_stream* m_stream = nullptr;
    std::atomic<bool> m_recording{false};
    bool m_stopped = false;
    StartFailure m_startFailure = StartFailure::None;
    std::atomic<bool> m_metering{false};
    std::atomic<bool> m_writeFailed{false};
    std::atomic<float> m_lastPeak{-160.0f};
    std::atomic<float> m_lastAverage{-160.0f};
    float m_peak = -160.0f;
    float m_average = -160.0f;
};
