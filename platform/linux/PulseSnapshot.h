#pragma once

#include "platform/linux/PulseAudioContext.h"

#include <QList>
#include <QString>

#include <optional>

// One look at the PulseAudio (or PipeWire) server of the session: its sources,
// sinks and default source, taken synchronously with a time limit.
class PulseSnapshot
{
public:
    using Device = PulseAudioContext::DeviceInfo;

    QList<Device> sources;
    QList<Device> sinks;
    QString defaultSourceName;

    // Nothing when no server answers within `timeoutMs`; the server is never started.
    static std::optional<PulseSnapshot> take(int timeoutMs = 2000);

    // The default source when it exists and is not a monitor, else nothing.
    const Device* defaultSource() const;
    // Whether any source that is not a monitor exists.
    bool hasCaptureSource() const;
};
