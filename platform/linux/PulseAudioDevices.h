#pragma once

#include "platform/AudioDevices.h"

// The audio devices of the session's PulseAudio (or PipeWire) server: its sinks as
// output devices and its sources, less the monitors of the sinks, as input devices.
class PulseAudioDevices : public AudioDevices
{
public:
    std::optional<QList<AudioDeviceInfo>> devices() override;
    QString defaultInputName() override;
};
