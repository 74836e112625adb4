/*
 * Keeps one context to the sound server alive on a threaded mainloop and rebuilds it whenever it
 * fails. The constructor starts the loop thread and posts the first connect to it. startConnecting
 * builds a fresh context, stateCallback counts ready connections and on failure schedules a retry
 * with a doubling delay, and retryCallback runs the next attempt. Callers on other threads take
 * Lock, get a context from readyContext (which reconnects at once if needed), then hand a request
 * to runUntilDone. Both of those wait through waitFor, which wakes on the loop's signals and gives
 * up at a deadline timer.
 */
#include "platform/linux/PulseAudioConnection.h"

#include <QLoggingCategory>

#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>

#include <algorithm>

Q_LOGGING_CATEGORY(lcPulseConnection, "vexo.audio")

namespace {
constexpr int kFirstRetryMs = 100;
constexpr int kLongestRetryMs = 30000;
} // namespace

PulseAudioConnection::PulseAudioConnection(int timeoutMs) : m_timeoutMs(timeoutMs)
{
    // If the loop cannot be made, m_loop stays null: Lock and signal do nothing, readyContext
    // returns null and the destructor returns early, so the object is inert rather than broken.
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop)
        return;
    pa_threaded_mainloop_set_name(m_loop, "vexo-pulse");
    m_api = pa_threaded_mainloop_get_api(m_loop);
    // On a failed start the loop is freed and nulled, so the destructor never stops a thread that
    // never ran.
    if (pa_threaded_mainloop_start(m_loop) < 0) {
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
        return;
    }
    // The first connection is made on the mainloop thread (reading the client
    // configuration, the handshake), so creating the audio input costs its caller nothing.
    Lock lock(*this);
    pa_mainloop_api_once(
        m_api,
        [](pa_mainloop_api*, void* userdata) {
            auto* self = static_cast<PulseAudioConnection*>(userdata);
            // A readyContext call on another thread may have connected before this ran; connecting
            // again would throw that context away.
            if (!self->m_context)
                self->startConnecting();
        },
        this);
}

// m_closing, set under the lock, keeps stateCallback and retryCallback from starting new attempts.
// The context is dropped before the thread stops. The stop comes after the lock is released, since
// pa_threaded_mainloop_stop must not be called with it held.
PulseAudioConnection::~PulseAudioConnection()
{
    if (!m_loop)
        return;
    {
        Lock lock(*this);
        m_closing = true;
        cancelRetry();
        dropContext();
    }
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

PulseAudioConnection::Lock::Lock(PulseAudioConnection& connection) : m_connection(connection)
{
    if (m_connection.m_loop)
        pa_threaded_mainloop_lock(m_connection.m_loop);
}

PulseAudioConnection::Lock::~Lock()
{
    if (m_connection.m_loop)
        pa_threaded_mainloop_unlock(m_connection.m_loop);
}

void PulseAudioConnection::startConnecting()
{
    // Cancelling the pending retry and dropping the old context first keeps at most one context
    // and one retry timer alive at a time.
    if (m_closing)
        return;
    cancelRetry();
    dropContext();
    m_context = pa_context_new(m_api, "vexo-mouse");
    if (!m_context) {
        scheduleRetry();
        return;
    }
    pa_context_set_state_callback(m_context, &PulseAudioConnection::stateCallback, this);
    // A refusal at once has already failed the context, whose state callback then
    // scheduled the next attempt.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        scheduleRetry();
}

void PulseAudioConnection::dropContext()
{
    if (!m_context)
        return;
    // Clearing the callback first stops the disconnect's own state change from reaching
    // stateCallback and scheduling a retry for a context that is being dropped on purpose.
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}

void PulseAudioConnection::scheduleRetry()
{
    // Returning when a retry is pending keeps a second failure report for the same attempt from
    // doubling the delay twice.
    if (m_closing || m_retry)
        return;
    // Worked delays: 0 becomes 100 ms, then 200, 400, and so on up to 25600. After that,
    // min(51200, 30000) gives 30000, which then repeats. A READY state resets the delay to 0.
    m_retryDelayMs = m_retryDelayMs == 0 ? kFirstRetryMs : std::min(m_retryDelayMs * 2, kLongestRetryMs);
    m_retry = timerIn(m_retryDelayMs, &PulseAudioConnection::retryCallback, this);
}

void PulseAudioConnection::cancelRetry()
{
    if (!m_retry)
        return;
    m_api->time_free(m_retry);
    m_retry = nullptr;
}

pa_time_event* PulseAudioConnection::timerIn(
    int ms, void (*callback)(pa_mainloop_api*, pa_time_event*, const struct timeval*, void*), void* userdata)
{
    // 2000 ms becomes 2,000,000 µs. With a context the timer runs on the monotonic clock; without
    // one (pa_context_new failed) it falls back to a wall-clock deadline from pa_gettimeofday.
    const pa_usec_t delay = pa_usec_t(ms) * PA_USEC_PER_MSEC;
    if (m_context)
        return pa_context_rttime_new(m_context, pa_rtclock_now() + delay, callback, userdata);
    struct timeval when;
    pa_gettimeofday(&when);
    pa_timeval_add(&when, delay);
    return m_api->time_new(m_api, &when, callback, userdata);
}

void PulseAudioConnection::stateCallback(pa_context* context, void* userdata)
{
    auto* self = static_cast<PulseAudioConnection*>(userdata);
    // State changes of a context that is no longer current are ignored, but the waiters are still
    // woken below.
    if (context == self->m_context) {
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            ++self->m_connectionsMade;
            self->m_retryDelayMs = 0;
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            // The "went away" line is logged once per outage: only after some connection was
            // ready, and only while the delay is still 0, which is before the first retry of this
            // outage.
            if (self->m_connectionsMade > 0 && self->m_retryDelayMs == 0)
                qCInfo(lcPulseConnection) << "the sound server went away; connecting again";
            self->scheduleRetry();
            break;
        default:
            break;
        }
    }
    pa_threaded_mainloop_signal(self->m_loop, 0);
}

void PulseAudioConnection::retryCallback(pa_mainloop_api* api, pa_time_event* event, const struct timeval*,
                                         void* userdata)
{
    auto* self = static_cast<PulseAudioConnection*>(userdata);
    // The one-shot event is freed and m_retry cleared before startConnecting, whose cancelRetry
    // would otherwise free the same event again.
    api->time_free(event);
    self->m_retry = nullptr;
    self->startConnecting();
}

pa_context* PulseAudioConnection::readyContext()
{
    if (!m_loop || m_closing)
        return nullptr;
    // A server that went away is tried again at once rather than at the next retry.
    if (!m_context || !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)))
        startConnecting();
    // The wait also ends on a failed context, not only a ready one. A failure has already
    // scheduled the next retry through stateCallback, and the caller gets null.
    waitFor([this] {
        return !m_context || !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)) ||
               pa_context_get_state(m_context) == PA_CONTEXT_READY;
    });
    if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY)
        return m_context;
    return nullptr;
}

bool PulseAudioConnection::waitFor(const std::function<bool()>& done)
{
    // A condition that already holds costs no timer.
    if (done())
        return true;
    // The deadline lives on this stack frame; the timer is freed before returning, so its callback
    // never touches the frame afterwards.
    struct Deadline
    {
        pa_threaded_mainloop* loop;
        bool expired;
    } deadline{m_loop, false};
    pa_time_event* timer = timerIn(
        m_timeoutMs,
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) {
            auto* d = static_cast<Deadline*>(userdata);
            d->expired = true;
            pa_threaded_mainloop_signal(d->loop, 0);
        },
        &deadline);
    // Without a timer the wait could not be bounded, so it is not attempted.
    if (!timer)
        return false;
    while (!done() && !deadline.expired)
        pa_threaded_mainloop_wait(m_loop);
    m_api->time_free(timer);
    // The condition is checked again rather than the deadline, so a condition met at the same
    // moment the time ran out still counts.
    return done();
}

bool PulseAudioConnection::runUntilDone(pa_operation* op)
{
    if (!op)
        return false;
    // The operation's state callback wakes the waiters when it finishes; it is cleared before the
    // unref so no later signal reaches this object for it.
    pa_operation_set_state_callback(
        op, [](pa_operation*, void* userdata) { static_cast<PulseAudioConnection*>(userdata)->signal(); },
        this);
    const bool finished = waitFor([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
    // A request that is still running at the deadline is cancelled, so its answer callback never
    // writes into the caller's output after the caller has returned.
    if (!finished)
        pa_operation_cancel(op);
    pa_operation_set_state_callback(op, nullptr, nullptr);
    // Only DONE counts: a failed or cancelled operation returns false. The operation is released
    // on every path except null.
    const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
    pa_operation_unref(op);
    return done;
}

void PulseAudioConnection::signal()
{
    if (m_loop)
        pa_threaded_mainloop_signal(m_loop, 0);
}

int PulseAudioConnection::connectionsMade()
{
    // The count is written by stateCallback on the loop thread, so reading it needs the lock.
    Lock lock(*this);
    return m_connectionsMade;
}

std::optional<QString> PulseAudioConnection::defaultSourceName()
{
    Lock lock(*this);
    pa_context* context = readyContext();
    if (!context)
        return std::nullopt;
    QString result;
    // An empty name means the server has no default source and is reported as nothing.
    if (!runUntilDone(PulseAudioContext::requestDefaultSource(context, &result)) || result.isEmpty())
        return std::nullopt;
    return result;
}

std::optional<PulseAudioContext::SourceInfo> PulseAudioConnection::sourceInfo(const QString& name)
{
    Lock lock(*this);
    pa_context* context = readyContext();
    if (!context)
        return std::nullopt;
    std::optional<PulseAudioContext::SourceInfo> result;
    if (!runUntilDone(PulseAudioContext::requestSourceInfo(context, name, &result)))
        return std::nullopt;
    return result;
}

bool PulseAudioConnection::setSourceVolume(const QString& name, int channels, unsigned int volume)
{
    // A channel count of 0 or above PA_CHANNELS_MAX fails before the server is contacted.
    if (channels <= 0 || channels > static_cast<int>(PA_CHANNELS_MAX))
        return false;
    Lock lock(*this);
    pa_context* context = readyContext();
    if (!context)
        return false;
    bool ok = false;
    if (!runUntilDone(PulseAudioContext::requestSourceVolume(context, name, channels, volume, &ok)))
        return false;
    // The operation can complete while the server still rejects the change; ok carries the
    // server's own success flag.
    return ok;
}
