#pragma once

#include "platform/KeyTap.h"

// A key tap for tests: trust and creation are scripted, keys are injected.
class FakeKeyTap : public KeyTap
{
    Q_OBJECT
public:
    using KeyTap::KeyTap;

    bool trusted = true;
    bool creationFails = false;
    // The combinations another program holds ("Ctrl+F19"), as each install() finds them.
    QStringList held;
    // The shortcuts holding them, as heldShortcuts() names them ("XF86AudioMicMute").
    QStringList shortcuts;
    int installCount = 0;
    int trustChecks = 0;

    bool isTrusted() override
    {
        ++trustChecks;
        return trusted;
    }
    bool install() override
    {
        remove();
        ++installCount;
        if (creationFails)
            return false;
        m_installed = true;
        return true;
    }
    void remove() override { m_installed = false; }
    bool isInstalled() const override { return m_installed; }
    QStringList heldElsewhere() const override { return held; }
    QStringList heldShortcuts() const override { return shortcuts; }

    // A key as the system would hand it to the tap; false when nothing is installed.
    bool press(quint16 keyCode) { return m_installed && deliver(keyCode, kKeyDown); }
    bool release(quint16 keyCode) { return m_installed && deliver(keyCode, kKeyUp); }
    bool send(quint16 keyCode, quint32 type) { return m_installed && deliver(keyCode, type); }

private:
    bool m_installed = false;
};
