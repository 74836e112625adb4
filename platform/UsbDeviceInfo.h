#pragma once

#include <QString>

#include <optional>

// What the USB scan reads of one attached USB device. An attribute the device does
// not have is left empty.
struct UsbDeviceInfo
{
    std::optional<QString> product; // the product name
    std::optional<quint16> idVendor;
    std::optional<quint16> idProduct;
    std::optional<QString> serial; // the serial number
};
