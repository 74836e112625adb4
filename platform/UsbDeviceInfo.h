#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the USB scan reads of one attached USB device. An attribute the device does
// not have is left empty.
struct UsbDeviceInfo
{
    std::optional<QString> product; // the product name
    std::optional<quint16> idVendor;
    std::optional<quint16> idProduct;
    std::optional<QString> serial; // the serial number
    // The event nodes of the device's input devices ("/dev/input/event7"): what its keys
    // come through.
    QStringList inputNodes;
};
