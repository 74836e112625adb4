#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

// System-wide capture of the mouse's three feature keys (F18, F19, F20).
// The filter sees each key-down (type 10) and key-up (type 11) with the platform-
// independent key code (79 F18, 80 F19, 90 F20) and answers whether it consumed it.
class KeyTap : public QObject
{
    Q_OBJECT
public:
    static constexpr quint32 kKeyDown = 10;
    static constexpr quint32 kKeyUp = 11;

    using Filter = std::function<bool(quint16 keyCode, quint32 eventType)>;

    using QObject::QObject;
    ~KeyTap() override = default;

    void setFilter(Filter filter) { m_filter = std::move(filter); }

    // The process may capture keys system-wide (an X11 display with XTEST and XInput 2).
    virtual bool isTrusted() = 0;
    // Removes the capture installed before, if any, and installs it anew; false when
    // the capture cannot be created.
    virtual bool install() = 0;
    virtual void remove() = 0;
    virtual bool isInstalled() const = 0;
    // The key combinations that the last install() left to another program holding them
    // ("Ctrl+F19", or "F19" when it holds the key with every modifier); empty when every
    // combination was captured. The combinations captured work whatever this says.
    virtual QStringList heldElsewhere() const { return {}; }
    // The shortcuts, as a desktop binds them, that hold the keys of heldElsewhere(): the
    // combination with the symbol the key carries under the current keymap
    // ("XF86AudioMicMute" for F20 under the common keymap), or the key itself where it
    // carries none.
    virtual QStringList heldShortcuts() const { return {}; }

    // The device nodes of the mouse's own input devices ("/dev/input/event7"), as the USB
    // scan found them; the next install() takes the feature keys from those devices alone
    // where the system can tell them apart, so that the same keys of any other keyboard
    // stay with the desktop. Empty: the mouse is not known, the keys are taken from every
    // keyboard.
    void setMouseDeviceNodes(const QStringList& nodes) { m_mouseDeviceNodes = nodes; }
    const QStringList& mouseDeviceNodes() const { return m_mouseDeviceNodes; }
    // The last install() takes the keys from the mouse's own devices alone.
    virtual bool capturesMouseOnly() const { return false; }

protected:
    bool deliver(quint16 keyCode, quint32 eventType)
    {
        return m_filter ? m_filter(keyCode, eventType) : false;
    }

private:
    Filter m_filter;
    QStringList m_mouseDeviceNodes;
};
