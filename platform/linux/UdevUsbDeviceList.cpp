/*
 * Lists the USB devices udev knows, each with its product name, vendor and product ids, serial and
 * the input event nodes beneath it. usbDevices enumerates the usb subsystem with a fresh udev
 * context, keeps only whole devices, reads their sysfs attributes and asks inputNodes for their
 * input children. UdevDeleter lets unique_ptr release every udev object. If udev cannot be opened
 * or enumerated, the result is nothing at all; a missing attribute only leaves that one field
 * empty.
 */
#include "platform/linux/UdevUsbDeviceList.h"

#include <QLoggingCategory>

#include <libudev.h>

#include <memory>

Q_LOGGING_CATEGORY(lcUsb, "vexo.usb")

namespace {

struct UdevDeleter
{
    // One call operator per udev type, so a single deleter type serves each kind of unique_ptr
    // here.
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};

std::optional<QString> sysattr(udev_device* device, const char* name)
{
    const char* value = udev_device_get_sysattr_value(device, name);
    if (!value)
        return std::nullopt;
    // sysfs attributes end with a line break; udev strips it, a stand-in may not.
    return QString::fromUtf8(value).trimmed();
}

// The event nodes of the input devices below `device` (its interfaces' keyboards, pointers
// and buttons), in the order of their sysfs paths.
QStringList inputNodes(udev* context, udev_device* device)
{
    QStringList nodes;
    // Enumerates devices of the input subsystem whose ancestors include the given USB device.
    std::unique_ptr<udev_enumerate, UdevDeleter> enumerate(udev_enumerate_new(context));
    if (!enumerate || udev_enumerate_add_match_parent(enumerate.get(), device) < 0 ||
        udev_enumerate_add_match_subsystem(enumerate.get(), "input") < 0 ||
        udev_enumerate_scan_devices(enumerate.get()) < 0)
        return nodes;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get()))
    {
        std::unique_ptr<udev_device, UdevDeleter> input(
            udev_device_new_from_syspath(context, udev_list_entry_get_name(entry)));
        const char* node = input ? udev_device_get_devnode(input.get()) : nullptr;
        // Only event nodes are kept; other nodes under the same device, such as /dev/input/mouse0,
        // are skipped.
        if (node && QByteArray(node).startsWith("/dev/input/event"))
            nodes << QString::fromUtf8(node);
    }
    return nodes;
}

} // namespace

std::optional<quint16> UdevUsbDeviceList::parseHexId(const QString& text)
{
    const QString t = text.trimmed();
    // At most four hex digits, so the value fits in 16 bits; for example "1a2b" gives 0x1A2B
    // (6699), while "12345" gives nothing.
    if (t.isEmpty() || t.size() > 4)
        return std::nullopt;
    // Checking every character first rejects signs, inner spaces and prefixes before toUInt sees
    // the text.
    for (const QChar c : t) {
        const char16_t u = c.unicode();
        const bool hex = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!hex)
            return std::nullopt;
    }
    bool ok = false;
    const uint value = t.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    // After the four-digit check the value is at most 0xFFFF, so the narrowing loses nothing.
    return quint16(value);
}

std::optional<QList<UsbDeviceInfo>> UdevUsbDeviceList::usbDevices()
{
    std::unique_ptr<udev, UdevDeleter> context(udev_new());
    if (!context) {
        qCWarning(lcUsb) << "cannot open udev";
        return std::nullopt;
    }
    std::unique_ptr<udev_enumerate, UdevDeleter> enumerate(udev_enumerate_new(context.get()));
    if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "usb") < 0 ||
        udev_enumerate_scan_devices(enumerate.get()) < 0) {
        qCWarning(lcUsb) << "cannot enumerate USB devices";
        return std::nullopt;
    }

    QList<UsbDeviceInfo> devices;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get()))
    {
        const char* path = udev_list_entry_get_name(entry);
        std::unique_ptr<udev_device, UdevDeleter> device(udev_device_new_from_syspath(context.get(), path));
        if (!device)
            continue; // gone since the enumeration
        const char* type = udev_device_get_devtype(device.get());
        // Interfaces also belong to the usb subsystem; only entries of type usb_device are whole
        // devices.
        if (!type || qstrcmp(type, "usb_device") != 0)
            continue;
        UsbDeviceInfo info;
        info.product = sysattr(device.get(), "product");
        // An id that is present but malformed leaves that id empty, and the device is still
        // listed.
        if (const auto vendor = sysattr(device.get(), "idVendor"))
            info.idVendor = parseHexId(*vendor);
        if (const auto product = sysattr(device.get(), "idProduct"))
            info.idProduct = parseHexId(*product);
        info.serial = sysattr(device.get(), "serial");
        // Each device gets its own sub-enumeration of input children.
        info.inputNodes = inputNodes(context.get(), device.get());
        devices.append(info);
    }
    return devices;
}
