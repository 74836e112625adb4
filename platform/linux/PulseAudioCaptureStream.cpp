/*
 * Records from the sound server's default source on a PulseAudio threaded main loop and hands
 * whole frames to a handler. open() builds the stream and runs connect(), which starts the loop
 * thread and then, holding the loop lock, waits through waitFor() for the context and then the
 * stream to become ready. The state and success callbacks only signal the loop, so those waits
 * check again. Once the stream is ready, streamReadCallback() runs drainReadable() on the loop
 * thread, setCorked() pauses or resumes under the same lock, and stop() tears everything down
 * after a failed open or from the destructor.
 */
#include "platform/linux/PulseAudioCaptureStream.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>

#include <pulse/pulseaudio.h>

#include <cstring>

Q_LOGGING_CATEGORY(lcPulseCapture, "vexo.audio.capture")

namespace {

constexpr int kServerTimeoutMs = 5000;
constexpr int kFragmentMs = 20;

// Wakes the waiting thread now and then, so a wait can see its deadline pass.
void tick(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* userdata)
{
    // Timer events run on the loop thread and wake any caller of pa_threaded_mainloop_wait(). The
    // timer rearms itself 50 ms ahead, so a waiter checks its deadline at least that often while
    // the ticker lives.
    auto* loop = static_cast<pa_threaded_mainloop*>(userdata);
    pa_threaded_mainloop_signal(loop, 0);
    struct timeval next;
    api->time_restart(event, pa_timeval_add(pa_gettimeofday(&next), 50 * PA_USEC_PER_MSEC));
}

} // namespace

PulseAudioCaptureStream::PulseAudioCaptureStream(const AudioCapture::Format& format, bool corked,
                                                 AudioCapture::BlockHandler handler)
    : m_format(format), m_handler(std::move(handler)), m_corked(corked)
{
}

PulseAudioCaptureStream::~PulseAudioCaptureStream()
{
    stop();
}

std::unique_ptr<PulseAudioCaptureStream> PulseAudioCaptureStream::open(const AudioCapture::Format& format,
                                                                       bool corked,
                                                                       AudioCapture::BlockHandler handler,
                                                                       QString* error, int* status)
{
    std::unique_ptr<PulseAudioCaptureStream> stream(
        new PulseAudioCaptureStream(format, corked, std::move(handler)));
    QString why;
    // Failures that set no code of their own, such as a loop that cannot be made, report
    // PA_ERR_UNKNOWN.
    int code = PA_ERR_UNKNOWN;
    if (!stream->connect(&why, &code)) {
        // stop() frees the loop, context and stream that connect() had made before it failed.
        stream->stop();
        if (error)
            *error = why;
        if (status)
            *status = code;
        return nullptr;
    }
    return stream;
}

template <class Done> bool PulseAudioCaptureStream::waitFor(Done done)
{
    // Must be called with the loop lock held, since pa_threaded_mainloop_wait() releases the lock
    // while it sleeps. The 5 s deadline is checked only on wake-ups, which the ticker supplies.
    QDeadlineTimer deadline(kServerTimeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        pa_threaded_mainloop_wait(m_loop);
    }
    return true;
}

bool PulseAudioCaptureStream::connect(QString* error, int* status)
{
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop) {
        *error = QStringLiteral("cannot make a sound server connection");
        return false;
    }
    pa_threaded_mainloop_set_name(m_loop, "Audio Capture Queue");
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_loop);
    m_context = pa_context_new(api, "vexo-mouse");
    if (!m_context) {
        *error = QStringLiteral("cannot make a sound server connection");
        return false;
    }
    pa_context_set_state_callback(m_context, &PulseAudioCaptureStream::contextStateCallback, this);
    // PA_CONTEXT_NOAUTOSPAWN keeps a missing server from being started. The connection completes
    // asynchronously, on the loop thread started next.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        *status = pa_context_errno(m_context);
        *error =
            QStringLiteral("cannot reach the sound server: %1").arg(QString::fromUtf8(pa_strerror(*status)));
        return false;
    }
    if (pa_threaded_mainloop_start(m_loop) < 0) {
        *error = QStringLiteral("cannot start the capture thread");
        return false;
    }
    // From here on, every return must free the ticker and release the lock, as fail() and the
    // format check do.
    pa_threaded_mainloop_lock(m_loop);
    struct timeval first;
    pa_time_event* ticker =
        api->time_new(api, pa_timeval_add(pa_gettimeofday(&first), 50 * PA_USEC_PER_MSEC), &tick, m_loop);
    auto fail = [&](const QString& what) {
        *status = pa_context_errno(m_context);
        *error = QStringLiteral("%1: %2").arg(what, QString::fromUtf8(pa_strerror(*status)));
        api->time_free(ticker);
        pa_threaded_mainloop_unlock(m_loop);
        return false;
    };
    const bool ready = waitFor([&] {
        const pa_context_state_t state = pa_context_get_state(m_context);
        // The wait ends on success or on a failed or terminated context, so the state is read
        // again to tell which.
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (!ready || pa_context_get_state(m_context) != PA_CONTEXT_READY)
        return fail(QStringLiteral("cannot reach the sound server"));

    pa_sample_spec sampleSpec;
    sampleSpec.format =
        m_format.byteOrder == AudioCapture::ByteOrder::BigEndian ? PA_SAMPLE_S16BE : PA_SAMPLE_S16LE;
    sampleSpec.rate = static_cast<uint32_t>(m_format.sampleRate);
    sampleSpec.channels = static_cast<uint8_t>(m_format.channels);
    // Rejects, for example, a zero rate or zero channels.
    if (!pa_sample_spec_valid(&sampleSpec)) {
        *status = PA_ERR_INVALID;
        *error = QStringLiteral("the capture format is not supported");
        api->time_free(ticker);
        pa_threaded_mainloop_unlock(m_loop);
        return false;
    }
    m_stream = pa_stream_new(m_context, "vexo-mouse capture", &sampleSpec, nullptr);
    if (!m_stream)
        return fail(QStringLiteral("cannot make a capture stream"));
    pa_stream_set_state_callback(m_stream, &PulseAudioCaptureStream::streamStateCallback, this);
    pa_stream_set_read_callback(m_stream, &PulseAudioCaptureStream::streamReadCallback, this);
    pa_buffer_attr attr;
    std::memset(&attr, 0xff, sizeof attr); // every member (uint32_t)-1: the server's default
    // About 20 ms of audio per read: 48000 Hz stereo at 16 bits gives 960 frames, or 3840 bytes.
    // PA_STREAM_ADJUST_LATENCY asks the server to size its buffering to match.
    attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(kFragmentMs * PA_USEC_PER_MSEC, &sampleSpec));
    int flags = PA_STREAM_ADJUST_LATENCY;
    if (m_corked)
        flags |= PA_STREAM_START_CORKED;
    if (pa_stream_connect_record(m_stream, nullptr, &attr, static_cast<pa_stream_flags_t>(flags)) < 0)
        return fail(QStringLiteral("cannot open the default capture source"));
    const bool open = waitFor([&] {
        const pa_stream_state_t state = pa_stream_get_state(m_stream);
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (!open || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return fail(QStringLiteral("cannot open the default capture source"));
    // The ticker serves only the waits; the loop thread keeps running after the lock is released.
    api->time_free(ticker);
    pa_threaded_mainloop_unlock(m_loop);
    return true;
}

bool PulseAudioCaptureStream::setCorked(bool corked, int* status)
{
    if (!m_stream) {
        if (status)
            *status = PA_ERR_BADSTATE;
        return false;
    }
    pa_threaded_mainloop_lock(m_loop);
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_loop);
    struct timeval first;
    pa_time_event* ticker =
        api->time_new(api, pa_timeval_add(pa_gettimeofday(&first), 50 * PA_USEC_PER_MSEC), &tick, m_loop);
    // -1 means no answer yet; successCallback() sets 1 or 0.
    m_operationResult = -1;
    pa_operation* op =
        pa_stream_cork(m_stream, corked ? 1 : 0, &PulseAudioCaptureStream::successCallback, this);
    bool ok = false;
    if (op) {
        ok = waitFor([&] { return m_operationResult >= 0; }) && m_operationResult == 1;
        pa_operation_unref(op);
    }
    if (ok)
        m_corked = corked;
    else if (status)
        *status = pa_context_errno(m_context) ? pa_context_errno(m_context) : PA_ERR_TIMEOUT;
    api->time_free(ticker);
    pa_threaded_mainloop_unlock(m_loop);
    return ok;
}

void PulseAudioCaptureStream::stop()
{
    if (!m_loop)
        return;
    pa_threaded_mainloop_lock(m_loop);
    if (m_stream) {
        // Callbacks are cleared first, so none reaches this object during or after disconnection.
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    // The lock is released before pa_threaded_mainloop_stop(), which waits for the loop thread to
    // end.
    pa_threaded_mainloop_unlock(m_loop);
    // The thread ends here: no block is handed on after this.
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
    // A null loop makes later calls, such as the destructor's, return at once.
    m_loop = nullptr;
}

void PulseAudioCaptureStream::drainReadable()
{
    // Runs on the loop thread with the loop lock held, so the handler is called there and not on
    // the caller's thread.
    const qsizetype frame = m_format.bytesPerFrame();
    while (pa_stream_readable_size(m_stream) > 0) {
        const void* data = nullptr;
        size_t length = 0;
        if (pa_stream_peek(m_stream, &data, &length) < 0) {
            qCWarning(lcPulseCapture)
                << "cannot read the capture stream:" << pa_strerror(pa_context_errno(m_context));
            return;
        }
        // An empty peek means there is nothing more to read, and nothing is dropped.
        if (length == 0)
            return;
        QByteArray block = m_partialFrame;
        if (data)
            block.append(static_cast<const char*>(data), qsizetype(length));
        else
            block.append(qsizetype(length), '\0'); // a hole in the stream: silence in its place
        pa_stream_drop(m_stream);
        // Bytes after the last whole frame wait for the next chunk: with 4-byte frames, 1 held
        // byte plus 10 new bytes gives 11, so 8 are handed on and 3 are kept.
        const qsizetype whole = block.size() - block.size() % frame;
        m_partialFrame = block.mid(whole);
        block.truncate(whole);
        if (!block.isEmpty() && m_handler)
            m_handler(block);
    }
}

void PulseAudioCaptureStream::contextStateCallback(pa_context*, void* userdata)
{
    auto* self = static_cast<PulseAudioCaptureStream*>(userdata);
    // State callbacks only wake waitFor(), which reads the new state itself.
    pa_threaded_mainloop_signal(self->m_loop, 0);
}

void PulseAudioCaptureStream::streamStateCallback(pa_stream*, void* userdata)
{
    auto* self = static_cast<PulseAudioCaptureStream*>(userdata);
    pa_threaded_mainloop_signal(self->m_loop, 0);
}

void PulseAudioCaptureStream::streamReadCallback(pa_stream*, size_t, void* userdata)
{
    // Called on the loop thread whenever new data arrives. The size argument goes unused, since
    // drainReadable() asks the stream itself.
    static_cast<PulseAudioCaptureStream*>(userdata)->drainReadable();
}

void PulseAudioCaptureStream::successCallback(pa_stream*, int success, void* userdata)
{
    auto* self = static_cast<PulseAudioCaptureStream*>(userdata);
    // Cork answers arrive here, and setCorked() waits for this value to leave -1.
    self->m_operationResult = success ? 1 : 0;
    pa_threaded_mainloop_signal(self->m_loop, 0);
}
