/*
 * Records the sample bytes of the server's default source into a file descriptor it is given and
 * owns. The stream is opened corked on the shared PulseAudioConnection, and record uncorks it. The
 * read callback then drains each fragment on the mainloop thread into the file and, when metering
 * is on, into peak and RMS levels in dB that updateMeters copies for the caller. stop drains what
 * is left, corks the stream, closes the file and reports the outcome to onFinished through the
 * event queue; the stream itself is dropped shortly afterwards. Every stream call holds the
 * connection's lock, which also keeps the read callback and the main thread from writing at the
 * same time.
 */
#include "platform/linux/PulseAudioFileRecorder.h"

#include "platform/linux/PulseAudioConnection.h"
#include "platform/linux/PulseAudioContext.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTimer>

#include <pulse/pulseaudio.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <unistd.h>

#include <algorithm>
#include <vector>

Q_LOGGING_CATEGORY(lcPulseRecorder, "vexo.audio")

namespace {
constexpr float kSilenceDb = -160.0f;
constexpr int kStreamCloseDelayMs = 200;

// Converts an amplitude to dB, floored: 1.0 gives 0 dB, 0.5 about -6.02 dB, and 1e-9 would be -180
// but is clamped to -160. Zero skips the log altogether.
float toDb(double amplitude)
{
    if (amplitude <= 0.0)
        return kSilenceDb;
    return std::max(kSilenceDb, static_cast<float>(20.0 * std::log10(amplitude)));
}
} // namespace

PulseAudioFileRecorder::PulseAudioFileRecorder(const QString& path, int fd,
                                               const AudioRecorderBackend::Settings& settings,
                                               std::shared_ptr<PulseAudioConnection> connection)
    : m_path(path), m_fd(fd), m_settings(settings), m_connection(std::move(connection))
{
}

PulseAudioFileRecorder::~PulseAudioFileRecorder()
{
    closeStream();
    closeFile();
}

// Opens the stream but leaves it corked, so nothing is recorded until record().
bool PulseAudioFileRecorder::prepareToRecord()
{
    if (m_stopped || m_fd < 0)
        return false;
    return openStream();
}

bool PulseAudioFileRecorder::openStream()
{
    if (m_stream)
        return true;
    if (!m_connection)
        return false;
    PulseAudioConnection::Lock lock(*m_connection);
    return connectStreamLocked();
}

bool PulseAudioFileRecorder::connectStreamLocked()
{
    pa_sample_spec format;
    // 8 bits gives unsigned U8; any other depth is recorded as signed 16-bit little-endian.
    format.format = m_settings.bitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
    format.rate = static_cast<uint32_t>(m_settings.sampleRate);
    format.channels = static_cast<uint8_t>(m_settings.channels);
    // A second attempt when the connection turns out to have lost its server just now.
    for (int attempt = 0; attempt < 2; ++attempt) {
        pa_context* context = m_connection->readyContext();
        if (!context) {
            qCWarning(lcPulseRecorder) << "cannot reach the sound server";
            m_startFailure = StartFailure::NoSoundServer;
            return false;
        }
        m_stream = pa_stream_new(context, "vexo-mouse recording", &format, nullptr);
        if (!m_stream) {
            qCWarning(lcPulseRecorder) << "cannot make a capture stream";
            m_startFailure = StartFailure::Refused;
            return false;
        }
        pa_stream_set_state_callback(m_stream, &PulseAudioFileRecorder::streamStateCallback, this);
        pa_stream_set_read_callback(m_stream, &PulseAudioFileRecorder::streamReadCallback, this);
        pa_buffer_attr attr;
        std::memset(&attr, 0xff, sizeof attr); // every member (uint32_t)-1: server default
        // Asks for 10 ms fragments: at 44100 Hz mono 16-bit that is 441 frames of 2 bytes, or 882
        // bytes.
        attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(10 * PA_USEC_PER_MSEC, &format));
        // Starts corked: record() uncorks.
        const bool connected =
            pa_stream_connect_record(
                m_stream, nullptr, &attr,
                static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED)) == 0 &&
            m_connection->waitFor([this] {
                const pa_stream_state_t state = pa_stream_get_state(m_stream);
                return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
            }) &&
            pa_stream_get_state(m_stream) == PA_STREAM_READY;
        if (connected) {
            m_startFailure = StartFailure::None;
            return true;
        }
        // Read before the stream goes: it holds the context's last reference when the
        // connection has replaced a context that failed meanwhile.
        const bool contextAlive = pa_context_get_state(context) == PA_CONTEXT_READY;
        const bool unanswered = PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream));
        const int error = pa_context_errno(context);
        dropStreamLocked();
        if (contextAlive) {
            // With the context still alive, a stream still connecting after the wait means the
            // server did not answer. A failed stream with PA_ERR_NOENTITY means there is no
            // source; any other error counts as refused.
            if (unanswered) {
                qCWarning(lcPulseRecorder)
                    << "cannot open a capture stream: the sound server does not answer";
                m_startFailure = StartFailure::NoSoundServer;
            } else {
                qCWarning(lcPulseRecorder).noquote()
                    << "cannot open a capture stream:" << QString::fromUtf8(pa_strerror(error));
                m_startFailure = error == PA_ERR_NOENTITY ? StartFailure::NoSource : StartFailure::Refused;
            }
            return false;
        }
    }
    // Reached only when the context was lost on both passes.
    qCWarning(lcPulseRecorder) << "cannot open a capture stream: the sound server went away";
    m_startFailure = StartFailure::NoSoundServer;
    return false;
}

void PulseAudioFileRecorder::dropStreamLocked()
{
    // The caller holds the lock. The callbacks are cleared before the disconnect so its state
    // change does not reach streamStateCallback.
    if (!m_stream)
        return;
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
}

void PulseAudioFileRecorder::closeStream()
{
    if (!m_stream)
        return;
    // Used by the destructor and by the delayed close after stop.
    PulseAudioConnection::Lock lock(*m_connection);
    dropStreamLocked();
}

void PulseAudioFileRecorder::closeFile()
{
    if (m_fd >= 0) {
        // Closing makes every byte written visible to readers of the file; the recording
        // is read back at once and never needs to outlive a crash, so it is not synced.
        ::close(m_fd);
        m_fd = -1;
    }
}

bool PulseAudioFileRecorder::record()
{
    if (m_stopped || m_fd < 0)
        return false;
    if (!openStream())
        return false;
    PulseAudioConnection::Lock lock(*m_connection);
    // The uncork is sent without waiting for it to take effect; m_recording only says the request
    // went out.
    pa_operation* op = pa_stream_cork(m_stream, 0, nullptr, nullptr);
    if (op)
        pa_operation_unref(op);
    m_recording = op != nullptr;
    return m_recording;
}

bool PulseAudioFileRecorder::recordAtTime(double delaySeconds)
{
    if (m_stopped || m_fd < 0 || delaySeconds < 0)
        return false;
    // Seconds become whole milliseconds, truncated (1.2345 s becomes 1234 ms). The timer is bound
    // to this object, and the later record() result is not reported.
    QTimer::singleShot(static_cast<int>(delaySeconds * 1000), this, [this] { record(); });
    return true;
}

bool PulseAudioFileRecorder::recordForDuration(double durationSeconds)
{
    if (durationSeconds <= 0 || !record())
        return false;
    QTimer::singleShot(static_cast<int>(durationSeconds * 1000), this, [this] { stop(); });
    return true;
}

bool PulseAudioFileRecorder::recordAtTime(double delaySeconds, double durationSeconds)
{
    if (m_stopped || m_fd < 0 || delaySeconds < 0 || durationSeconds <= 0)
        return false;
    // The conditions are checked again when the timer fires, since record() tests m_stopped and
    // the descriptor once more.
    QTimer::singleShot(static_cast<int>(delaySeconds * 1000), this,
                       [this, durationSeconds] { recordForDuration(durationSeconds); });
    return true;
}

void PulseAudioFileRecorder::pause()
{
    if (!m_recording || !m_stream)
        return;
    PulseAudioConnection::Lock lock(*m_connection);
    pa_operation* op = pa_stream_cork(m_stream, 1, nullptr, nullptr);
    if (op)
        pa_operation_unref(op);
    // Draining after the cork writes out what was already buffered, so the file holds the audio up
    // to the pause.
    drainReadable();
    m_recording = false;
}

void PulseAudioFileRecorder::stop()
{
    if (m_stopped)
        return;
    // onFinished is only called when a stream had been opened; a recorder that never opened one
    // finishes without reporting.
    const bool wasStarted = m_stream != nullptr;
    if (m_stream) {
        {
            PulseAudioConnection::Lock lock(*m_connection);
            // The order matters: leftover fragments are drained first, then the read callback is
            // detached so no later fragment writes, then the stream is corked.
            drainReadable();
            pa_stream_set_read_callback(m_stream, nullptr, nullptr);
            if (pa_operation* op = pa_stream_cork(m_stream, 1, nullptr, nullptr))
                pa_operation_unref(op);
            // Under the lock, so no read callback writes after the file is closed.
            closeFile();
        }
        // The recording is complete now. Right after a stop the main thread belongs to
        // sending the recording, so the corked stream goes a little later; the
        // connection stays for the next recording.
        QTimer::singleShot(kStreamCloseDelayMs, this, [this] { closeStream(); });
    } else {
        closeFile();
    }
    m_recording = false;
    m_stopped = true;
    // ok reflects every write failure seen so far, since no more writes can happen once the file
    // is closed.
    const bool ok = !m_writeFailed.load();
    if (wasStarted) {
        // Queued, so the handler runs after stop has returned and on this object's thread.
        QMetaObject::invokeMethod(
            this,
            [this, ok] {
                if (onFinished)
                    onFinished(ok);
            },
            Qt::QueuedConnection);
    }
}

std::optional<bool> PulseAudioFileRecorder::isSourceMuted()
{
    if (!m_stream)
        return std::nullopt;
    PulseAudioConnection::Lock lock(*m_connection);
    // Asks about the device the stream actually opened, by its index, blocking under the lock for
    // up to the connection's time-out.
    if (pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return std::nullopt;
    const uint32_t index = pa_stream_get_device_index(m_stream);
    pa_context* context = pa_stream_get_context(m_stream);
    if (index == PA_INVALID_INDEX || !context)
        return std::nullopt;
    std::optional<PulseAudioContext::SourceInfo> info;
    if (!m_connection->runUntilDone(PulseAudioContext::requestSourceInfo(context, index, &info)) || !info)
        return std::nullopt;
    return info->muted;
}

bool PulseAudioFileRecorder::deleteRecording()
{
    stop();
    // True when the file was removed or was never there.
    return QFile::remove(m_path) || !QFile::exists(m_path);
}

void PulseAudioFileRecorder::updateMeters()
{
    // Copies the atomics written on the mainloop thread into plain fields that the getters read.
    m_peak = m_lastPeak.load();
    m_average = m_lastAverage.load();
}

float PulseAudioFileRecorder::peakPowerForChannel(int channel) const
{
    // Every channel in range gets the same level, because interleaved channels are measured
    // together.
    return channel >= 0 && channel < m_settings.channels ? m_peak : kSilenceDb;
}

float PulseAudioFileRecorder::averagePowerForChannel(int channel) const
{
    return channel >= 0 && channel < m_settings.channels ? m_average : kSilenceDb;
}

void PulseAudioFileRecorder::drainReadable()
{
    // Runs on the mainloop thread from the read callback, or under the lock from pause and stop.
    while (m_stream && pa_stream_readable_size(m_stream) > 0) {
        const void* data = nullptr;
        size_t length = 0;
        if (pa_stream_peek(m_stream, &data, &length) < 0)
            break;
        // A zero length with no error means the buffer is empty, which ends the loop.
        if (length == 0)
            break;
        if (data) {
            writeBytes(data, length);
            measure(data, length);
        } else {
            // A hole in the stream: keep the timing with silence.
            const unsigned char zero = m_settings.bitsPerSample == 8 ? 0x80 : 0;
            std::vector<unsigned char> silence(length, zero);
            writeBytes(silence.data(), length);
        }
        // Each peeked fragment, including a hole, must be dropped before the next one can be
        // peeked.
        pa_stream_drop(m_stream);
    }
}

void PulseAudioFileRecorder::writeBytes(const void* data, size_t length)
{
    // After the first write failure, later writes are skipped, so the error is reported only once.
    if (m_fd < 0 || m_writeFailed)
        return;
    const char* p = static_cast<const char*>(data);
    // Loops over short writes, and an EINTR is retried.
    while (length > 0) {
        const ssize_t n = ::write(m_fd, p, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_writeFailed = true;
            reportErrorLater(QStringLiteral("cannot write the recording: %1")
                                 .arg(QString::fromLocal8Bit(strerror(errno))));
            return;
        }
        p += n;
        length -= static_cast<size_t>(n);
    }
}

void PulseAudioFileRecorder::measure(const void* data, size_t length)
{
    if (!m_metering)
        return;
    double peak = 0.0;
    double sumSquares = 0.0;
    size_t count = 0;
    if (m_settings.bitsPerSample == 8) {
        const auto* s = static_cast<const unsigned char*>(data);
        // The 8-bit sample 255 gives (255-128)/128 ≈ 0.992; 0 gives 1.0.
        for (size_t i = 0; i < length; ++i, ++count) {
            const double v = std::abs((static_cast<int>(s[i]) - 128) / 128.0);
            peak = std::max(peak, v);
            sumSquares += v * v;
        }
    } else {
        const auto* s = static_cast<const unsigned char*>(data);
        // Each sample is assembled little-endian from two bytes: 0x00, 0x80 gives -32768, which is
        // 1.0. A trailing odd byte is skipped.
        for (size_t i = 0; i + 1 < length; i += 2, ++count) {
            const auto sample = static_cast<int16_t>(static_cast<uint16_t>(s[i] | (s[i + 1] << 8)));
            const double v = std::abs(sample / 32768.0);
            peak = std::max(peak, v);
            sumSquares += v * v;
        }
    }
    if (count == 0)
        return;
    m_lastPeak = toDb(peak);
    // RMS is the square root of the mean square; a full-scale square wave gives 1.0, which is 0
    // dB.
    m_lastAverage = toDb(std::sqrt(sumSquares / static_cast<double>(count)));
}

void PulseAudioFileRecorder::reportErrorLater(const QString& error)
{
    // Queued so the handler runs on this object's thread, not on the mainloop thread where the
    // error was found.
    QMetaObject::invokeMethod(
        this,
        [this, error] {
            if (onEncodeError)
                onEncodeError(error);
        },
        Qt::QueuedConnection);
}

void PulseAudioFileRecorder::streamStateCallback(pa_stream* stream, void* userdata)
{
    auto* self = static_cast<PulseAudioFileRecorder*>(userdata);
    // A stream failure is reported only while recording; the signal also wakes the wait in
    // connectStreamLocked.
    if (pa_stream_get_state(stream) == PA_STREAM_FAILED && self->m_recording)
        self->reportErrorLater(QStringLiteral("the capture stream failed"));
    self->m_connection->signal();
}

void PulseAudioFileRecorder::streamReadCallback(pa_stream*, size_t, void* userdata)
{
    static_cast<PulseAudioFileRecorder*>(userdata)->drainReadable();
}
