#pragma once

#include "platform/UsbDeviceInfo.h"

#include <QList>

#include <optional>

// The USB devices attached to the machine, in a stable order.
class UsbDeviceList
{
public:
    virtual ~UsbDeviceList() = default;
    // Every attached USB device (not its interfaces); nothing when the devices cannot be
    // enumerated at all.
    virtual std::optional<QList<UsbDeviceInfo>> usbDevices() = 0;
};
