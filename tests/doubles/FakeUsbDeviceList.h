#pragma once

#include "platform/UsbDeviceList.h"

// USB devices for tests: the list is scripted; `fails` makes the enumeration fail.
class FakeUsbDeviceList : public UsbDeviceList
{
public:
    QList<UsbDeviceInfo> devices;
    bool fails = false;
    int scans = 0;

    std::optional<QList<UsbDeviceInfo>> usbDevices() override
    {
        ++scans;
        if (fails)
            return std::nullopt;
        return devices;
    }
};
