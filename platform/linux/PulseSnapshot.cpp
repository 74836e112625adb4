#include "platform/linux/PulseSnapshot.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>

#include <pulse/pulseaudio.h>

Q_LOGGING_CATEGORY(lcPulse, "vexo.audio")

namespace {

struct Query
{
    PulseSnapshot snapshot;
    int pending = 0;
    bool failed = false;
};

PulseSnapshot::Device deviceOf(quint32 index, const char* name, const char* description, int channels)
{
    PulseSnapshot::Device d;
    d.index = index;
    d.name = QString::fromUtf8(name ? name : "");
    d.description = QString::fromUtf8(description ? description : "");
    d.channels = channels;
    return d;
}

void onServerInfo(pa_context*, const pa_server_info* info, void* userdata)
{
    auto* q = static_cast<Query*>(userdata);
    if (info && info->default_source_name)
        q->snapshot.defaultSourceName = QString::fromUtf8(info->default_source_name);
    --q->pending;
}

void onSourceInfo(pa_context*, const pa_source_info* info, int eol, void* userdata)
{
    auto* q = static_cast<Query*>(userdata);
    if (eol < 0) {
        q->failed = true;
        --q->pending;
        return;
    }
    if (eol > 0) {
        --q->pending;
        return;
    }
    PulseSnapshot::Device d =
        deviceOf(info->index, info->name, info->description, info->sample_spec.channels);
    d.isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
    q->snapshot.sources.append(d);
}

void onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* userdata)
{
    auto* q = static_cast<Query*>(userdata);
    if (eol < 0) {
        q->failed = true;
        --q->pending;
        return;
    }
    if (eol > 0) {
        --q->pending;
        return;
    }
    q->snapshot.sinks.append(
        deviceOf(info->index, info->name, info->description, info->sample_spec.channels));
}

// Runs the loop until `done` holds or the deadline passes.
template <typename Done> bool iterate(pa_mainloop* loop, const QDeadlineTimer& deadline, Done done)
{
    while (!done()) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        if (pa_mainloop_prepare(loop, int(qMin<qint64>(left, 100)) * 1000) < 0 ||
            pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0)
            return false;
    }
    return true;
}

} // namespace

std::optional<PulseSnapshot> PulseSnapshot::take(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop)
        return std::nullopt;
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "vexo-mouse");
    std::optional<PulseSnapshot> result;
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        const bool ready = iterate(loop, deadline, [context] {
            const pa_context_state_t s = pa_context_get_state(context);
            return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
        });
        if (ready && pa_context_get_state(context) == PA_CONTEXT_READY) {
            Query q;
            q.pending = 3;
            pa_operation* ops[] = {
                pa_context_get_server_info(context, onServerInfo, &q),
                pa_context_get_source_info_list(context, onSourceInfo, &q),
                pa_context_get_sink_info_list(context, onSinkInfo, &q),
            };
            bool issued = true;
            for (pa_operation* op : ops)
                issued = issued && op;
            const bool answered =
                issued && iterate(loop, deadline, [&q, context] {
                    return q.pending <= 0 || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context));
                });
            for (pa_operation* op : ops) {
                if (!op)
                    continue;
                if (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
                    pa_operation_cancel(op);
                pa_operation_unref(op);
            }
            if (answered && q.pending <= 0 && !q.failed)
                result = std::move(q.snapshot);
        }
        if (!result)
            qCInfo(lcPulse) << "the audio server did not answer";
        pa_context_disconnect(context);
    } else {
        qCInfo(lcPulse) << "no audio server";
    }
    if (context)
        pa_context_unref(context);
    pa_mainloop_free(loop);
    return result;
}

const PulseSnapshot::Device* PulseSnapshot::defaultSource() const
{
    for (const Device& d : sources) {
        if (d.name == defaultSourceName && !d.isMonitor)
            return &d;
    }
    return nullptr;
}

bool PulseSnapshot::hasCaptureSource() const
{
    for (const Device& d : sources) {
        if (!d.isMonitor)
            return true;
    }
    return false;
}
