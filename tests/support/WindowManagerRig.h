#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class X11Connection;

// A window manager from the distribution's packages on the display of this process, with
// a home and a configuration of its own, that ends when the object goes:
// - ratpoison follows the ICCCM to the letter where focus is concerned. It gives the input
//   focus to every window that is mapped, whatever its WM_HINTS say (input False, with or
//   without WM_TAKE_FOCUS) and whether it is transient for another or not; it reparents
//   nothing and sets WM_STATE on the windows it manages. A window that is not transient is
//   stretched over the screen and hides the one it covers until it goes; a transient one
//   keeps its size, centred over the other. No startup message, nothing else.
// - openbox, with its packaged configuration: frames, focuses new windows.
// - i3, with an empty configuration (no bar, nothing started): tiles and focuses new windows.
// - awesome, with its packaged configuration (rc.lua): focuses new windows, and moves the
//   focus to a window of its own where a window asks for no input.
class WindowManagerRig
{
public:
    enum class Kind { Ratpoison, Openbox, I3, Awesome };

    explicit WindowManagerRig(Kind kind = Kind::Ratpoison);
    ~WindowManagerRig();
    WindowManagerRig(const WindowManagerRig&) = delete;
    WindowManagerRig& operator=(const WindowManagerRig&) = delete;

    // "ratpoison", "openbox", "i3", "awesome".
    static const char* nameOf(Kind kind);

    // Starts the window manager and returns once it manages the screen (it has selected
    // SubstructureRedirect on the root window) and has taken a window mapped for the
    // purpose: every window mapped from then on is its to place and focus. Empty on
    // success, else what went wrong, with its output; fails when another window manager
    // runs on the display.
    QString start();
    // Whether it runs and manages the screen.
    bool isRunning() const;
    // Ends it; true when it ended when asked to and left the root window to others.
    bool stop();
    // What it wrote, for a failure message.
    QString output() const;

private:
    bool managed() const;
    // Whether it takes a window mapped now (it may still be starting when it holds the root).
    bool takesNewWindows() const;
    // The program's arguments, after writing its configuration; none when that failed.
    std::optional<QStringList> prepare();

    Kind m_kind;
    QTemporaryDir m_dir;
    std::unique_ptr<X11Connection> m_conn;
    QProcess m_process;
};
