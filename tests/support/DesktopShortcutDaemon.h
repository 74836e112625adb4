#pragma once

#include "support/PrivateSessionBus.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The part of a desktop that holds the microphone-mute key (XF86AudioMicMute, which F20's
// key code 198 carries under the evdev keymap) as its shortcut, from the distribution's
// packages, on the display of this process and the sound server of $PULSE_SERVER:
// - Xfce: xfce4-panel with the PulseAudio plugin and its keyboard shortcuts on;
// - LXQt: lxqt-globalkeysd with a shortcut that toggles the default source's mute (pactl);
// - KDE: kglobalaccel5 with plasma-pa's microphone-mute action, registered over D-Bus as
//   plasma-pa registers it (component "kmix", action "mic_mute", Qt::Key_MicMute), and a
//   stand-in of plasma-pa that toggles the mute whenever kglobalaccel says it was pressed;
// - MATE: mate-settings-daemon with its media-keys plugin alone.
// It runs in a home and on a session bus of its own, and ends with the object.
class DesktopShortcutDaemon
{
public:
    enum class Kind { Xfce, Lxqt, Kde, Mate };

    explicit DesktopShortcutDaemon(Kind kind);
    ~DesktopShortcutDaemon();
    DesktopShortcutDaemon(const DesktopShortcutDaemon&) = delete;
    DesktopShortcutDaemon& operator=(const DesktopShortcutDaemon&) = delete;

    // "xfce4-panel", "lxqt-globalkeysd", "kglobalaccel5", "mate-settings-daemon".
    static const char* nameOf(Kind kind);

    // Starts the daemon (and for KDE registers the action and starts the stand-in); empty
    // once it runs, else what went wrong. Whether it took its shortcut shows in what the key
    // does.
    QString start();
    // Ends everything it started; true when all of it ended when asked to.
    bool stop();
    // What the daemon and its bus wrote, for a failure message.
    QString output();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QProcessEnvironment environment() const;
    bool writeFiles();
    QString registerKdeAction();

    Kind m_kind;
    QTemporaryDir m_dir;
    PrivateSessionBus m_bus;
    QProcess m_daemon;
    // KDE: plasma-pa's stand-in.
    QProcess m_listener;
    QString m_output;
};
