#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class X11Connection;

// A window manager from the distribution's packages on the display of this process:
// ratpoison, which follows the ICCCM to the letter where focus is concerned. It gives the
// input focus to every window that is mapped, whatever its WM_HINTS say (input False, with
// or without WM_TAKE_FOCUS) and whether it is transient for another or not; it reparents
// nothing and sets WM_STATE on the windows it manages. A window that is not transient is
// stretched over the screen and hides the one it covers until it goes; a transient one
// keeps its size, centred over the other. It runs with a home and a configuration of its
// own (no startup message, nothing else) and ends when the object goes.
class WindowManagerRig
{
public:
    WindowManagerRig();
    ~WindowManagerRig();
    WindowManagerRig(const WindowManagerRig&) = delete;
    WindowManagerRig& operator=(const WindowManagerRig&) = delete;

    // Starts the window manager and returns once it manages the screen (it has selected
    // SubstructureRedirect on the root window): every window mapped from then on is its
    // to place and focus. Empty on success, else what went wrong, with its output; fails
    // when another window manager runs on the display.
    QString start();
    // Whether it runs and manages the screen.
    bool isRunning() const;
    // Ends it; true when it ended when asked to and left the root window to others.
    bool stop();
    // What it wrote, for a failure message.
    QString output() const;

private:
    bool managed() const;

    QTemporaryDir m_dir;
    std::unique_ptr<X11Connection> m_conn;
    QProcess m_process;
};
