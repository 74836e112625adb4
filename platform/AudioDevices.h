#pragma once

#include "platform/AudioDeviceInfo.h"

#include <QList>
#include <QString>

#include <optional>

// The machine's audio devices.
class AudioDevices
{
public:
    virtual ~AudioDevices() = default;
    // Every input and output device; nothing when the audio system cannot be asked.
    virtual std::optional<QList<AudioDeviceInfo>> devices() = 0;
    // The name of the default input device; empty when there is none.
    virtual QString defaultInputName() = 0;
};
