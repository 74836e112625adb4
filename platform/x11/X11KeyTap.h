#pragma once

#include "platform/KeyTap.h"

#include <QHash>

#include <memory>
#include <vector>

class QSocketNotifier;
class X11Connection;

// Key capture through passive grabs of the feature keys on the root window (any
// modifier combination). A grabbed key never reaches another client; every other
// key is untouched. XKB detectable auto-repeat makes a held key arrive as repeated
// presses and one release.
class X11KeyTap : public KeyTap
{
    Q_OBJECT
public:
    explicit X11KeyTap(QObject* parent = nullptr);
    ~X11KeyTap() override;

    bool isTrusted() override;
    bool install() override;
    void remove() override;
    bool isInstalled() const override { return !m_grabbed.empty(); }

    // The key code of the platform that an X key code stands for (0 for none).
    quint16 featureKeyCode(quint8 xKeycode) const { return m_codes.value(xKeycode, 0); }

private:
    bool connect();
    void readEvents();
    void handleEvent(const void* event);

    std::unique_ptr<X11Connection> m_conn;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::vector<quint8> m_grabbed;
    QHash<quint8, quint16> m_codes;
};
