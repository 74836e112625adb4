/*
 * Times a wrapped recorder. record() stamps the start and starts a thread that polls the file's
 * size until it holds a byte or stopWatching() ends the loop. stop() joins that thread before
 * stopping the inner recorder, then times that stop and copies the file once. The inner recorder's
 * callbacks forward to this object's own and are cleared in the destructor, so they cannot reach a
 * destroyed wrapper.
 */
#include "doubles/TimedAudioFileRecorder.h"

#include <QFile>

#include <sys/stat.h>

TimedAudioFileRecorder::TimedAudioFileRecorder(const QString& path, std::unique_ptr<AudioFileRecorder> inner)
    : m_path(path), m_inner(std::move(inner))
{
    m_inner->onFinished = [this](bool successfully) {
        if (onFinished)
            onFinished(successfully);
    };
    m_inner->onEncodeError = [this](const QString& error) {
        if (onEncodeError)
            onEncodeError(error);
    };
}

TimedAudioFileRecorder::~TimedAudioFileRecorder()
{
    stopWatching();
    m_inner->onFinished = nullptr;
    m_inner->onEncodeError = nullptr;
}

bool TimedAudioFileRecorder::record()
{
    const bool ok = m_inner->record();
    // Only the first successful record() starts the timing; a later one leaves the start time and
    // the running watcher as they are.
    if (!ok || m_recordingSince)
        return ok;
    m_recordingSince = Clock::now();
    m_watching = true;
    // Watches until the first byte or stop(), however long the first byte takes.
    m_watcher = std::thread([this, path = QFile::encodeName(m_path)] {
        struct stat info;
        while (m_watching) {
            if (::stat(path.constData(), &info) == 0 && info.st_size > 0) {
                // Kept as nanoseconds since the steady clock's epoch in an atomic, because the
                // watcher thread writes it while the test thread reads it; zero stands for no byte
                // yet.
                m_firstByteNs =
                    std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
                        .count();
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    return ok;
}

void TimedAudioFileRecorder::stop()
{
    stopWatching();
    const Clock::time_point from = Clock::now();
    m_inner->stop();
    // Only the first stop() measures and reads the file; later calls still reach the inner
    // recorder.
    if (m_stopped)
        return;
    m_stopped = true;
    m_stopTook = Clock::now() - from;
    QFile file(m_path);
    if (file.open(QIODevice::ReadOnly))
        m_recording = file.readAll();
}

std::optional<TimedAudioFileRecorder::Clock::time_point> TimedAudioFileRecorder::firstByteAt() const
{
    const qint64 ns = m_firstByteNs.load();
    if (!ns)
        return std::nullopt;
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns)));
}

void TimedAudioFileRecorder::stopWatching()
{
    m_watching = false;
    if (m_watcher.joinable())
        m_watcher.join();
}
