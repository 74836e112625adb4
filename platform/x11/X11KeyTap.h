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
//
// A feature key is consumed: to the user's keyboard it has not happened. Its press at the
// server still uses up what is latched for the next key (a Shift tapped under StickyKeys,
// say); those latches are given back once the key is released.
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
    // Follows the latches of the core keyboard from XKB's state events on the connection.
    void followLatches();
    void handleXkbEvent(const void* event);
    // Latches again what the presses of feature keys have used up.
    void giveBackLatches();

    std::unique_ptr<X11Connection> m_conn;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::vector<quint8> m_grabbed;
    QHash<quint8, quint16> m_codes;
    QStringList m_held;
    // The log line last written for a key code held elsewhere; written again only when it
    // changes, not at every reinstallation.
    QHash<quint8, QString> m_reported;
    // The first event code of XKB on the connection; 0 when its events are not followed.
    quint8 m_xkbEvent = 0;
    // The latched modifiers and layout as the server last told them.
    quint8 m_latchedMods = 0;
    qint16 m_latchedGroup = 0;
    // What the presses of feature keys have used up of them since the last release.
    quint8 m_takenMods = 0;
    qint16 m_takenGroup = 0;
};
