/*
 * Takes a blocking snapshot through a short-lived PulseAudioContext: it connects within the time
 * limit, then asks for the default source, the sources and the sinks. The two queries only scan
 * the stored source list and ask the server nothing.
 */
#include "platform/linux/PulseSnapshot.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPulse, "vexo.audio")

std::optional<PulseSnapshot> PulseSnapshot::take(int timeoutMs)
{
    PulseAudioContext context(timeoutMs);
    if (!context.isConnected()) {
        qCInfo(lcPulse) << "no audio server";
        return std::nullopt;
    }
    const auto defaultSource = context.serverDefaultSource();
    const auto sources = context.sources();
    const auto sinks = context.sinks();
    // Partial answers are dropped: a snapshot holds all three answers or does not exist.
    if (!defaultSource || !sources || !sinks) {
        qCInfo(lcPulse) << "the audio server did not answer";
        return std::nullopt;
    }
    PulseSnapshot snapshot;
    snapshot.defaultSourceName = *defaultSource;
    snapshot.sources = *sources;
    snapshot.sinks = *sinks;
    return snapshot;
}

const PulseSnapshot::Device* PulseSnapshot::defaultSource() const
{
    for (const Device& d : sources) {
        // A default name that matches only a monitor yields no default source.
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
