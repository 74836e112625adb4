/*
 * Builds the device list from one PulseSnapshot: sources that are not monitors become input
 * devices and sinks become output devices. Each is named by its description, falling back to its
 * raw name. The default input is named from the snapshot's default source. When no snapshot can be
 * taken, devices returns nothing and defaultInputName returns an empty string.
 */
#include "platform/linux/PulseAudioDevices.h"

#include "platform/linux/PulseSnapshot.h"

namespace {

std::optional<QString> nameOf(const PulseSnapshot::Device& d)
{
    if (!d.description.isEmpty())
        return d.description;
    if (!d.name.isEmpty())
        return d.name;
    // A device with neither a description nor a name stays unnamed rather than getting an empty
    // string.
    return std::nullopt;
}

} // namespace

std::optional<QList<AudioDeviceInfo>> PulseAudioDevices::devices()
{
    const std::optional<PulseSnapshot> snapshot = PulseSnapshot::take();
    if (!snapshot)
        return std::nullopt;
    QList<AudioDeviceInfo> list;
    for (const PulseSnapshot::Device& d : snapshot->sources) {
        if (d.isMonitor)
            continue;
        AudioDeviceInfo info;
        info.id = d.index;
        info.name = nameOf(d);
        if (d.channels > 0)
            info.inputChannels = d.channels;
        list.append(info);
    }
    for (const PulseSnapshot::Device& d : snapshot->sinks) {
        AudioDeviceInfo info;
        info.id = d.index;
        info.name = nameOf(d);
        if (d.channels > 0)
            info.outputChannels = d.channels;
        list.append(info);
    }
    return list;
}

QString PulseAudioDevices::defaultInputName()
{
    const std::optional<PulseSnapshot> snapshot = PulseSnapshot::take();
    if (!snapshot)
        return {};
    const PulseSnapshot::Device* source = snapshot->defaultSource();
    if (!source)
        return {};
    return nameOf(*source).value_or(QString());
}
