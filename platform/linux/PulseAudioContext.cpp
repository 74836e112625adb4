/*
 * Gives a synchronous client to the sound server: it owns a plain pa_mainloop and a context, and
 * drives the loop itself on the calling thread. The constructor connects at once and records the
 * outcome in m_connected. Each query then issues one request and spins the loop in runUntilDone
 * until that operation ends or the time-out passes. The static request helpers build requests
 * whose callbacks store the answers in caller-owned outputs, so the same requests also serve
 * PulseAudioConnection's threaded loop. When not connected, the queries return nothing or false
 * without contacting the server.
 */
#include "platform/linux/PulseAudioContext.h"

#include <QDeadlineTimer>
#include <QThread>

#include <pulse/pulseaudio.h>

PulseAudioContext::PulseAudioContext(int timeoutMs) : m_timeoutMs(timeoutMs)
{
    m_loop = pa_mainloop_new();
    if (m_loop) {
        m_context = pa_context_new(pa_mainloop_get_api(m_loop), "vexo-mouse");
        // If either object cannot be made, m_connected stays false and failure() reports an
        // unknown error.
        m_connected = m_context && connect();
    }
}

PulseAudioContext::~PulseAudioContext()
{
    if (m_context) {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    if (m_loop)
        pa_mainloop_free(m_loop);
}

bool PulseAudioContext::connect()
{
    // NOAUTOSPAWN keeps the connect from starting a server that is not running.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    QDeadlineTimer deadline(m_timeoutMs);
    // Each pass checks the state first. READY succeeds; FAILED or TERMINATED fail at once; the
    // connecting, authorizing and naming states keep polling until the deadline (2000 ms by
    // default).
    while (!deadline.hasExpired()) {
        const pa_context_state_t state = pa_context_get_state(m_context);
        if (state == PA_CONTEXT_READY)
            return true;
        if (!PA_CONTEXT_IS_GOOD(state))
            return false;
        // Iterating without blocking runs only pending events. When none were dispatched, a 500 µs
        // sleep keeps the poll from spinning while it waits for the server.
        if (pa_mainloop_iterate(m_loop, 0, nullptr) == 0)
            QThread::usleep(500);
    }
    return false;
}

QString PulseAudioContext::failure() const
{
    const int code = m_context ? pa_context_errno(m_context) : PA_ERR_UNKNOWN;
    // An errno of 0 means nothing failed outright (the connect merely ran out of time), so it is
    // worded as a time-out.
    return QString::fromUtf8(pa_strerror(code ? code : PA_ERR_TIMEOUT));
}

bool PulseAudioContext::run(const std::function<pa_operation*(pa_context*)>& start)
{
    // The short-circuit means start is only called on a connected context.
    return m_connected && runUntilDone(start(m_context));
}

bool PulseAudioContext::runUntilDone(pa_operation* op)
{
    if (!op)
        return false;
    QDeadlineTimer deadline(m_timeoutMs);
    // The same non-blocking poll as in connect, but waiting on the operation's state.
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING && !deadline.hasExpired()) {
        if (pa_mainloop_iterate(m_loop, 0, nullptr) == 0)
            QThread::usleep(500);
    }
    // DONE is read before any cancel; a request still running at the deadline is cancelled so its
    // callback cannot write into the caller's output after return.
    const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
    if (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
        pa_operation_cancel(op);
    pa_operation_unref(op);
    return done;
}

std::optional<QString> PulseAudioContext::serverDefaultSource()
{
    if (!m_connected)
        return std::nullopt;
    QString result;
    // result starts empty and the callback only fills it when the server names a default source,
    // so "" means the server has none.
    if (!runUntilDone(requestDefaultSource(m_context, &result)))
        return std::nullopt;
    return result;
}

std::optional<QString> PulseAudioContext::defaultSourceName()
{
    const std::optional<QString> name = serverDefaultSource();
    // Folds the empty name into nothing.
    if (!name || name->isEmpty())
        return std::nullopt;
    return name;
}

namespace {

// The list callback runs once per device with eol 0, then once more with eol 1 at the end, or with
// a negative eol on error. failed keeps a list cut short by an error from being returned as
// complete.
struct DeviceList
{
    QList<PulseAudioContext::DeviceInfo> devices;
    bool failed = false;
};

PulseAudioContext::DeviceInfo deviceOf(quint32 index, const char* name, const char* description, int channels)
{
    PulseAudioContext::DeviceInfo d;
    d.index = index;
    // Null strings from the server become empty strings.
    d.name = QString::fromUtf8(name ? name : "");
    d.description = QString::fromUtf8(description ? description : "");
    d.channels = channels;
    return d;
}

} // namespace

std::optional<QList<PulseAudioContext::DeviceInfo>> PulseAudioContext::sources()
{
    if (!m_connected)
        return std::nullopt;
    DeviceList list;
    auto callback = [](pa_context*, const pa_source_info* info, int eol, void* userdata) {
        auto* out = static_cast<DeviceList*>(userdata);
        if (eol < 0)
            out->failed = true;
        if (eol || !info)
            return;
        DeviceInfo d = deviceOf(info->index, info->name, info->description, info->sample_spec.channels);
        // monitor_of_sink is PA_INVALID_INDEX for an ordinary source and the sink's index for a
        // monitor.
        d.isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
        out->devices.append(d);
    };
    if (!runUntilDone(pa_context_get_source_info_list(m_context, callback, &list)) || list.failed)
        return std::nullopt;
    return list.devices;
}

std::optional<QList<PulseAudioContext::DeviceInfo>> PulseAudioContext::sinks()
{
    if (!m_connected)
        return std::nullopt;
    DeviceList list;
    auto callback = [](pa_context*, const pa_sink_info* info, int eol, void* userdata) {
        auto* out = static_cast<DeviceList*>(userdata);
        if (eol < 0)
            out->failed = true;
        if (eol || !info)
            return;
        out->devices.append(deviceOf(info->index, info->name, info->description, info->sample_spec.channels));
    };
    if (!runUntilDone(pa_context_get_sink_info_list(m_context, callback, &list)) || list.failed)
        return std::nullopt;
    return list.devices;
}

std::optional<PulseAudioContext::SourceInfo> PulseAudioContext::sourceInfo(const QString& name)
{
    if (!m_connected)
        return std::nullopt;
    std::optional<SourceInfo> result;
    if (!runUntilDone(requestSourceInfo(m_context, name, &result)))
        return std::nullopt;
    return result;
}

bool PulseAudioContext::setSourceVolume(const QString& name, int channels, unsigned int volume)
{
    if (!m_connected || channels <= 0 || channels > static_cast<int>(PA_CHANNELS_MAX))
        return false;
    bool ok = false;
    if (!runUntilDone(requestSourceVolume(m_context, name, channels, volume, &ok)))
        return false;
    return ok;
}

pa_operation* PulseAudioContext::requestDefaultSource(pa_context* context, QString* out)
{
    auto callback = [](pa_context*, const pa_server_info* info, void* userdata) {
        // out is left untouched when the server names no default source.
        if (info && info->default_source_name)
            *static_cast<QString*>(userdata) = QString::fromUtf8(info->default_source_name);
    };
    return pa_context_get_server_info(context, callback, out);
}

namespace {

void storeSourceInfo(pa_context*, const pa_source_info* info, int eol, void* userdata)
{
    auto* out = static_cast<std::optional<PulseAudioContext::SourceInfo>*>(userdata);
    // The end-of-list call carries no info, so out is set only when a source actually arrives; a
    // lookup that finds none leaves the optional empty.
    if (eol || !info)
        return;
    PulseAudioContext::SourceInfo s;
    s.name = QString::fromUtf8(info->name);
    if (info->description)
        s.description = QString::fromUtf8(info->description);
    s.channels = info->sample_spec.channels;
    // The loudest channel is kept: channels at 40000 and 65536 give 65536.
    s.volume = pa_cvolume_max(&info->volume);
    s.muted = info->mute != 0;
    *out = s;
}

} // namespace

pa_operation* PulseAudioContext::requestSourceInfo(pa_context* context, const QString& name,
                                                   std::optional<SourceInfo>* out)
{
    // The name is copied into the request at once.
    const QByteArray utf8 = name.toUtf8();
    return pa_context_get_source_info_by_name(context, utf8.constData(), &storeSourceInfo, out);
}

pa_operation* PulseAudioContext::requestSourceInfo(pa_context* context, quint32 index,
                                                   std::optional<SourceInfo>* out)
{
    return pa_context_get_source_info_by_index(context, index, &storeSourceInfo, out);
}

pa_operation* PulseAudioContext::requestSourceVolume(pa_context* context, const QString& name, int channels,
                                                     unsigned int volume, bool* ok)
{
    pa_cvolume cv;
    // Every one of the channels gets the same volume; for example, 2 channels at 65536 gives both
    // 65536.
    pa_cvolume_set(&cv, static_cast<unsigned>(channels), static_cast<pa_volume_t>(volume));
    auto callback = [](pa_context*, int success, void* userdata) {
        *static_cast<bool*>(userdata) = success != 0;
    };
    // The name and the volume are copied into the request at once.
    const QByteArray utf8 = name.toUtf8();
    return pa_context_set_source_volume_by_name(context, utf8.constData(), &cv, callback, ok);
}
