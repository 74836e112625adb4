#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Sway from the distribution's packages, headless (no screen, no input devices), with
// XWayland: a Wayland desktop whose X11 programs run on an X display of their own that
// sway manages as a window manager does. Sway will not run as root: run by root, it runs
// as the unprivileged user "nobody" in a runtime folder of its own, and lets root's
// clients onto its X display (xhost +si:localuser:root). It ends when the object goes.
class SwayRig
{
public:
    SwayRig();
    ~SwayRig();
    SwayRig(const SwayRig&) = delete;
    SwayRig& operator=(const SwayRig&) = delete;

    // Starts sway and returns once its X display takes this process's clients. Empty on
    // success, else what went wrong, with its output.
    QString start();
    // Its X display (":1"); empty before start().
    QByteArray display() const { return m_display; }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    // Ends it; true when it ended when asked to.
    bool stop();
    // What it wrote, for a failure message.
    QString output() const;

private:
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    bool reachable() const;

    // In /tmp, where the user sway runs as can reach it.
    QTemporaryDir m_dir{QStringLiteral("/tmp/vexo-sway-XXXXXX")};
    QProcess m_process;
    QByteArray m_display;
};
