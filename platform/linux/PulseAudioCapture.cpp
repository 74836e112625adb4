/*
 * Answers capture-source queries and starts capture streams through the PulseAudio client library.
 * defaultSource() and source() each open a short-lived PulseAudioContext and ask it for source
 * information through collect(); takeSource() fills in the result from the server's callback.
 * start() hands everything to PulseAudioCaptureStream::open().
 */
#include "platform/linux/PulseAudioCapture.h"

#include "platform/linux/PulseAudioCaptureStream.h"
#include "platform/linux/PulseAudioContext.h"

#include <pulse/pulseaudio.h>

namespace {

constexpr int kQueryTimeoutMs = 2000;

using FoundSource = std::optional<AudioCapture::SourceInfo>;

void takeSource(pa_context*, const pa_source_info* info, int eol, void* userdata)
{
    // The end-of-list call carries no source. Only a call with one fills in the result, and the
    // last such call wins.
    if (eol || !info)
        return;
    AudioCapture::SourceInfo source;
    source.index = info->index;
    source.name = QString::fromUtf8(info->name);
    source.description = QString::fromUtf8(info->description);
    const pa_usec_t latency = info->configured_latency ? info->configured_latency : info->latency;
    // Latency is in microseconds, so 20000 at 48000 Hz gives 960 frames. The configured latency is
    // preferred, and the current one is used when it is zero.
    source.bufferFrames = quint32(latency * info->sample_spec.rate / PA_USEC_PER_SEC);
    *static_cast<FoundSource*>(userdata) = source;
}

// Runs the source query `start` makes, whose answer takeSource() gathers.
FoundSource collect(PulseAudioContext& query,
                    const std::function<pa_operation*(pa_context*, FoundSource*)>& start)
{
    FoundSource found;
    // A failed run gives nothing, and so does a run in which no source was reported.
    if (!query.run([&](pa_context* c) { return start(c, &found); }))
        return std::nullopt;
    return found;
}

} // namespace

std::optional<AudioCapture::SourceInfo> PulseAudioCapture::defaultSource(QString* error)
{
    // Source queries go over a short synchronous connection of their own.
    PulseAudioContext query(kQueryTimeoutMs);
    if (!query.isConnected()) {
        if (error)
            *error = QStringLiteral("cannot reach the sound server: %1").arg(query.failure());
        return std::nullopt;
    }
    const std::optional<QString> name = query.serverDefaultSource();
    if (!name) {
        if (error)
            *error = QStringLiteral("the sound server does not answer");
        return std::nullopt;
    }
    std::optional<SourceInfo> found;
    // An empty default-source name skips the lookup and falls through to the no-source error.
    if (!name->isEmpty()) {
        const QByteArray utf8 = name->toUtf8();
        found = collect(query, [&](pa_context* c, FoundSource* out) {
            return pa_context_get_source_info_by_name(c, utf8.constData(), &takeSource, out);
        });
    }
    if (!found && error)
        *error = QStringLiteral("the sound server has no capture source");
    return found;
}

std::optional<AudioCapture::SourceInfo> PulseAudioCapture::source(quint32 index)
{
    PulseAudioContext query(kQueryTimeoutMs);
    if (!query.isConnected())
        return std::nullopt;
    return collect(query, [index](pa_context* c, FoundSource* out) {
        return pa_context_get_source_info_by_index(c, index, &takeSource, out);
    });
}

std::unique_ptr<AudioCaptureStream>
PulseAudioCapture::start(const Format& format, bool corked, BlockHandler handler, QString* error, int* status)
{
    return PulseAudioCaptureStream::open(format, corked, std::move(handler), error, status);
}
