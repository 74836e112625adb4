#pragma once

#include "platform/KeyTap.h"

#include <QHash>

#include <memory>
#include <utility>
#include <vector>

class QSocketNotifier;
class X11Connection;

// Key capture through passive grabs of the feature keys on the root window (any
// modifier combination). A grabbed key never reaches another client; every other
// key is untouched. A held key arrives as repeated presses and one release.
//
// Where the X server has the mouse's own keyboard device (XInput 2: a slave keyboard whose
// "Device Node" is one of the mouse's, or the device that $VEXO_INPUT_DEVICE names), the
// keys are grabbed on that device alone: the same key codes of every other keyboard (a
// laptop's microphone-mute key is F20's key code) stay with whatever holds them, and a
// desktop's shortcut on them neither stops the capture nor takes the mouse's keys.
// Otherwise they are grabbed from every keyboard on the core protocol (XKB detectable
// auto-repeat), and when another client holds some combination of a feature key (a global shortcut such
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
    bool isInstalled() const override { return !m_grabbed.empty() || !m_deviceGrabs.empty(); }
    QStringList heldElsewhere() const override { return m_held; }
    QStringList heldShortcuts() const override { return m_heldShortcuts; }
    bool capturesMouseOnly() const override { return !m_deviceGrabs.empty(); }

    // The key code of the platform that an X key code stands for (0 for none).
    quint16 featureKeyCode(quint8 xKeycode) const { return m_codes.value(xKeycode, 0); }

private:
    bool connect();
    void readEvents();
    void handleEvent(const void* event);
    // Grabs `code` with every modifier combination that is free; false when none is.
    bool grabFreeCombinations(quint8 code, quint16 featureCode);
    // The XInput 2 keyboards that are the mouse's own; none without XInput 2.
    std::vector<quint16> mouseKeyboards();
    // Grabs `codes` on each of `devices`; false when no grab was granted.
    bool grabOnDevices(const std::vector<quint16>& devices, const QList<quint8>& codes);
    void grabOnCore(const QList<quint8>& codes);
    // The name a desktop's shortcut gives the key of `code` ("XF86AudioMicMute"), or `key`
    // where the keymap gives it no symbol.
    QString shortcutKey(quint8 code, const QString& key) const;
    // Follows the latches of the core keyboard from XKB's state events on the connection.
    void followLatches();
    void handleXkbEvent(const void* event);
    // Latches again what the presses of feature keys have used up.
    void giveBackLatches();

    std::unique_ptr<X11Connection> m_conn;
    std::unique_ptr<QSocketNotifier> m_notifier;
    // The key codes grabbed from every keyboard.
    std::vector<quint8> m_grabbed;
    // The grabs on the mouse's own devices: device id and key code.
    std::vector<std::pair<quint16, quint8>> m_deviceGrabs;
    QHash<quint8, quint16> m_codes;
    QStringList m_held;
    QStringList m_heldShortcuts;
    // The major opcode of XInput on the connection; 0 when XInput 2 cannot be used.
    quint8 m_xiOpcode = 0;
    bool m_xiQueried = false;
    // The log line last written for a key code held elsewhere; written again only when it
    // changes, not at every reinstallation.
    QHash<quint8, QString> m_reported;
    // The devices of the last install() that are the mouse's, or that none is, for the log;
    // empty when the mouse was not looked for.
    QString m_mouseDevices;
    // The log line last written about them.
    QString m_deviceLine;
    // The first event code of XKB on the connection; 0 when its events are not followed.
    quint8 m_xkbEvent = 0;
    // The latched modifiers and layout as the server last told them.
    quint8 m_latchedMods = 0;
    qint16 m_latchedGroup = 0;
    // What the presses of feature keys have used up of them since the last release.
    quint8 m_takenMods = 0;
    qint16 m_takenGroup = 0;
};
