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
//
// When another client holds some combination of a feature key (a global shortcut such
// as Control+F19), that key is grabbed combination by combination: only the refused
// combinations stay with the other client, named by heldElsewhere() and in a log line.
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
    QStringList heldElsewhere() const override { return m_held; }

    // The key code of the platform that an X key code stands for (0 for none).
    quint16 featureKeyCode(quint8 xKeycode) const { return m_codes.value(xKeycode, 0); }

private:
    bool connect();
    void readEvents();
    void handleEvent(const void* event);
    // Grabs `code` with every modifier combination that is free; false when none is.
    bool grabFreeCombinations(quint8 code, quint16 featureCode);

    std::unique_ptr<X11Connection> m_conn;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::vector<quint8> m_grabbed;
    QHash<quint8, quint16> m_codes;
    QStringList m_held;
    // The log line last written for a key code held elsewhere; written again only when it
    // changes, not at every reinstallation.
    QHash<quint8, QString> m_reported;
};
