#pragma once

#include <QString>

#include <optional>

// One audio device as the device list reports it. A property that cannot be read,
// or a direction the device does not have, is left empty.
struct AudioDeviceInfo
{
    quint32 id = 0;
    std::optional<QString> name;
    std::optional<int> inputChannels;
    std::optional<int> outputChannels;
};
