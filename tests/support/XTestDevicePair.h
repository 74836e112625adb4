#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

class X11Connection;

// A second keyboard and pointer on the X server of $DISPLAY, as a USB mouse with keys of its
// own brings: a master device pair made with XInput 2 (AddMaster), whose XTest slave
// keyboard "<name> XTEST keyboard" is a keyboard device apart from the core one. Removed
// again, with its slaves, when the pair goes.
class XTestDevicePair
{
public:
    explicit XTestDevicePair(const QString& name);
    ~XTestDevicePair();
    XTestDevicePair(const XTestDevicePair&) = delete;
    XTestDevicePair& operator=(const XTestDevicePair&) = delete;

    // The server made the pair and lists its devices.
    bool isValid() const { return m_pointer && m_keyboard && m_xtestKeyboard; }
    // The master pointer, to make the pair a client's own (XTestDriver's device constructor).
    quint16 masterPointer() const { return m_pointer; }
    quint16 xtestKeyboard() const { return m_xtestKeyboard; }
    // The XInput name of the slave keyboard its keys come from.
    QString keyboardName() const { return m_name + QStringLiteral(" XTEST keyboard"); }
    // Gives the slave keyboard the "Device Node" property that the X server's input drivers
    // give a keyboard of the machine ("/dev/input/event7"); true once the server has it.
    bool setDeviceNode(const QString& node);

private:
    std::unique_ptr<X11Connection> m_conn;
    QString m_name;
    quint16 m_pointer = 0;
    quint16 m_keyboard = 0;
    quint16 m_xtestKeyboard = 0;
};
