#pragma once

#include "support/PrivateSessionBus.h"

#include <QByteArray>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

class X11Connection;

// A desktop application from the distribution's packages, started on the display of this
// process as a window in front to insert into, and a way to read back what it received
// that does not go through the clipboard:
// - the terminal emulators run a program that puts the terminal in raw mode and writes
//   every byte it reads to a file;
// - mousepad edits an empty file of its own and saves its buffer every second to an
//   auxiliary file (its autosave);
// - emacs (emacs-gtk, as `emacs` starts it) shows an empty buffer that a timer writes to a
//   file ten times a second;
// - gedit edits an empty file of its own, and a plugin of this rig (Python, in gedit's
//   user plugin folder) writes its buffer to another file ten times a second;
// - Firefox ESR, with a fresh profile of its own (no first-run pages, updates, telemetry
//   or network), shows a local page with a text area whose text the page puts, percent-
//   encoded, in its title;
// - Wine's notepad edits an empty UTF-8 file of its own, in a Wine prefix made once per
//   test executable, and saves it on Control+S (sent by this rig);
// - a Tk text field (wish) that pastes on Control-V what the clipboard holds as
//   "text/plain;charset=utf-8", or else as UTF8_STRING, and that a timer writes to a file
//   ten times a second.
// It runs as on a fresh desktop: a session bus of its own, a home and XDG folders of its
// own (its settings through GSettings' keyfile backend there), the UTF-8 locale C.UTF-8
// whatever this process's locale is (the terminals paste nothing outside a UTF-8 locale),
// GTK on X11 without the accessibility bridge. It ends, with its bus, when the object goes.
class RealApplication
{
public:
    enum class Kind {
        GnomeTerminal,
        Xfce4Terminal,
        Lxterminal,
        Mousepad,
        Emacs,
        Gedit,
        Firefox,
        WineNotepad,
        TkEditor
    };

    explicit RealApplication(Kind kind);
    ~RealApplication();
    RealApplication(const RealApplication&) = delete;
    RealApplication& operator=(const RealApplication&) = delete;

    // "gnome-terminal", "xfce4-terminal", "lxterminal", "mousepad", "emacs", "gedit",
    // "firefox-esr", "wine-notepad", "wish".
    static const char* nameOf(Kind kind);
    Kind kind() const { return m_kind; }
    bool isTerminal() const;

    // Starts the application and waits until its top-level window is mapped and it is
    // ready to take text (the program in the terminal runs, the buffer is open); then gives
    // that window the input focus. Empty on success, else what went wrong, with the
    // application's output.
    QString start();
    // Gives the application's window the input focus; true once the server has it there.
    bool focus();
    // Moves the application's window (on a desktop without a window manager) so that its
    // top-left corner is at `topLeft` of the root window; true once the server has it there.
    bool moveTo(const QPoint& topLeft);
    // The mapped top-level window (by WM_CLASS); 0 before start().
    quint32 window() const { return m_window; }

    // What the application has received so far, in UTF-8: the bytes the program in the
    // terminal read, the editor's buffer as last written out, the text in Firefox's page.
    QByteArray received() const;
    // What the application has received once everything that reached it is in: the
    // terminal's program has read it, mousepad or notepad has saved its buffer (Control+S,
    // sent by this rig: only when nothing else sends keys), emacs or gedit has written its
    // buffer after this call (the Tk editor writes its text after each paste). Empty when it
    // cannot tell within the bound.
    QByteArray settled();

    // The application stops handling anything for `ms` milliseconds from now, as one busy
    // with work of its own: its process is stopped and then continued from the event loop
    // of this process (which must run meanwhile: waitUntil).
    void makeBusyFor(int ms);
    // The process that owns the window (_NET_WM_PID), the one makeBusyFor stops; 0 when the
    // window does not tell.
    qint64 windowProcess() const { return m_windowPid; }

    // Nothing of this process's environment but the way to its programs and its display.
    static QProcessEnvironment bareEnvironment();

    // Ends the application and its bus; true when everything ended when asked to.
    bool stop();
    // What the application and its bus wrote, for a failure message.
    QString output() const;

private:
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QProcessEnvironment environment() const;
    bool writeFiles();
    QStringList command() const;
    bool ready() const;
    quint32 findWindow() const;
    QString windowName() const;
    bool windowGone() const;
    bool saveByKey();
    bool pressControlS();
    // Whether a process of this user has `file` open.
    static bool openInAnyProcess(const QString& file);

    Kind m_kind;
    QTemporaryDir m_dir;
    std::unique_ptr<X11Connection> m_conn;
    PrivateSessionBus m_bus;
    QProcess m_process;
    quint32 m_window = 0;
    // The process that owns the window (_NET_WM_PID): gnome-terminal's server is not the
    // program started here but one its bus started.
    qint64 m_windowPid = 0;
    QTimer m_busy;
    // The Wine prefix notepad runs in.
    QString m_winePrefix;
};
