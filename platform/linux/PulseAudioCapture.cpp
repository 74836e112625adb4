#include "platform/linux/PulseAudioCapture.h"

#include "platform/linux/PulseAudioCaptureStream.h"

#include <QDeadlineTimer>
#include <QThread>

#include <pulse/pulseaudio.h>

namespace {

constexpr int kQueryTimeoutMs = 2000;

// A short synchronous connection to the sound server for source queries.
class SourceQuery
{
public:
    SourceQuery()
    {
        m_loop = pa_mainloop_new();
        if (m_loop)
            m_context = pa_context_new(pa_mainloop_get_api(m_loop), "vexo-mouse");
        if (m_context)
            m_connected = connect();
    }
    ~SourceQuery()
    {
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        if (m_loop)
            pa_mainloop_free(m_loop);
    }
    SourceQuery(const SourceQuery&) = delete;
    SourceQuery& operator=(const SourceQuery&) = delete;

    bool connected() const { return m_connected; }
    QString failure() const
    {
        const int code = m_context ? pa_context_errno(m_context) : PA_ERR_UNKNOWN;
        return QString::fromUtf8(pa_strerror(code ? code : PA_ERR_TIMEOUT));
    }

    // The server's default source name; nothing when the server does not answer.
    std::optional<QString> defaultSourceName()
    {
        QString name;
        auto callback = [](pa_context*, const pa_server_info* info, void* userdata) {
            if (info && info->default_source_name)
                *static_cast<QString*>(userdata) = QString::fromUtf8(info->default_source_name);
        };
        if (!run(pa_context_get_server_info(m_context, callback, &name)))
            return std::nullopt;
        return name;
    }

    std::optional<AudioCapture::SourceInfo> byName(const QString& name)
    {
        const QByteArray utf8 = name.toUtf8();
        return collect(
            pa_context_get_source_info_by_name(m_context, utf8.constData(), &SourceQuery::take, this));
    }
    std::optional<AudioCapture::SourceInfo> byIndex(quint32 index)
    {
        return collect(pa_context_get_source_info_by_index(m_context, index, &SourceQuery::take, this));
    }

private:
    bool connect()
    {
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return false;
        QDeadlineTimer deadline(kQueryTimeoutMs);
        while (!deadline.hasExpired()) {
            const pa_context_state_t state = pa_context_get_state(m_context);
            if (state == PA_CONTEXT_READY)
                return true;
            if (!PA_CONTEXT_IS_GOOD(state))
                return false;
            if (pa_mainloop_iterate(m_loop, 0, nullptr) == 0)
                QThread::usleep(500);
        }
        return false;
    }
    bool run(pa_operation* op)
    {
        if (!op)
            return false;
        QDeadlineTimer deadline(kQueryTimeoutMs);
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING && !deadline.hasExpired()) {
            if (pa_mainloop_iterate(m_loop, 0, nullptr) == 0)
                QThread::usleep(500);
        }
        const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
        if (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
            pa_operation_cancel(op);
        pa_operation_unref(op);
        return done;
    }
    std::optional<AudioCapture::SourceInfo> collect(pa_operation* op)
    {
        m_found.reset();
        if (!run(op))
            return std::nullopt;
        return m_found;
    }
    static void take(pa_context*, const pa_source_info* info, int eol, void* userdata)
    {
        auto* self = static_cast<SourceQuery*>(userdata);
        if (eol || !info)
            return;
        AudioCapture::SourceInfo source;
        source.index = info->index;
        source.name = QString::fromUtf8(info->name);
        source.description = QString::fromUtf8(info->description);
        const pa_usec_t latency = info->configured_latency ? info->configured_latency : info->latency;
        source.bufferFrames = quint32(latency * info->sample_spec.rate / PA_USEC_PER_SEC);
        self->m_found = source;
    }

    pa_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    bool m_connected = false;
    std::optional<AudioCapture::SourceInfo> m_found;
};

} // namespace

std::optional<AudioCapture::SourceInfo> PulseAudioCapture::defaultSource(QString* error)
{
    SourceQuery query;
    if (!query.connected()) {
        if (error)
            *error = QStringLiteral("cannot reach the sound server: %1").arg(query.failure());
        return std::nullopt;
    }
    const std::optional<QString> name = query.defaultSourceName();
    if (!name) {
        if (error)
            *error = QStringLiteral("the sound server does not answer");
        return std::nullopt;
    }
    std::optional<SourceInfo> found;
    if (!name->isEmpty())
        found = query.byName(*name);
    if (!found && error)
        *error = QStringLiteral("the sound server has no capture source");
    return found;
}

std::optional<AudioCapture::SourceInfo> PulseAudioCapture::source(quint32 index)
{
    SourceQuery query;
    if (!query.connected())
        return std::nullopt;
    return query.byIndex(index);
}

std::unique_ptr<AudioCaptureStream>
PulseAudioCapture::start(const Format& format, bool corked, BlockHandler handler, QString* error, int* status)
{
    return PulseAudioCaptureStream::open(format, corked, std::move(handler), error, status);
}
