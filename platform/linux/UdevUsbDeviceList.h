#pragma once

#include "platform/UsbDeviceList.h"

// USB devices through libudev: subsystem "usb", device type "usb_device", in the
// order of their sysfs paths.
class UdevUsbDeviceList : public UsbDeviceList
{
public:
    std::optional<QList<UsbDeviceInfo>> usbDevices() override;

    // A 16-bit id as sysfs writes it ("0931", hexadecimal); nothing when it is not one.
    static std::optional<quint16> parseHexId(const QString& text);
};
