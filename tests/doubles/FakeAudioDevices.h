#pragma once

#include "platform/AudioDevices.h"

// Audio devices for tests: the list and the default input are scripted; `fails`
// makes the audio system unreachable.
class FakeAudioDevices : public AudioDevices
{
public:
    QList<AudioDeviceInfo> list;
    QString defaultInput;
    bool fails = false;

    std::optional<QList<AudioDeviceInfo>> devices() override
    {
        if (fails)
            return std::nullopt;
        return list;
    }
    QString defaultInputName() override { return fails ? QString() : defaultInput; }
};
