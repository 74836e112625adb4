/*
 * Runs a window manager as a child process on this process's display, with its own home and
 * configuration in a temporary folder. It then checks over X that the manager has taken charge.
 * start() writes the configuration and launches the program, waits until the root window has
 * SubstructureRedirect selected, then maps a probe window until it gets WM_STATE. isRunning() and
 * stop() use the same root check. The program's output goes to a log file in the folder, which
 * output() reads back for failure messages.
 */
#include "support/WindowManagerRig.h"

#include "platform/x11/X11Connection.h"
#include "support/RealApplication.h"
#include "support/Wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>

namespace {

// How long it may take to start or end on a loaded machine.
constexpr int kStartTimeoutMs = 30000;
// The time that SIGTERM has to end the program and to free the root window.
constexpr int kEndTimeoutMs = 10000;

} // namespace

// The X connection opens here; start() refuses to go on when it is invalid.
WindowManagerRig::WindowManagerRig(Kind kind) : m_kind(kind), m_conn(std::make_unique<X11Connection>())
{
    // With merged channels, stderr joins stdout in the log file that start() names.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

WindowManagerRig::~WindowManagerRig()
{
    stop();
}

bool WindowManagerRig::managed() const
{
    // The server's union of every client's event mask on the root: only one client can
    // hold SubstructureRedirect there, the window manager.
    xcb_connection_t* c = m_conn->get();
    // A failed request gives a null reply, which counts as not managed.
    auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, m_conn->root()), nullptr);
    const bool redirected = attrs && (attrs->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
    std::free(attrs);
    return redirected;
}

const char* WindowManagerRig::nameOf(Kind kind)
{
    switch (kind) {
    case Kind::Ratpoison:
        return "ratpoison";
    case Kind::Openbox:
        return "openbox";
    case Kind::I3:
        return "i3";
    case Kind::Awesome:
        return "awesome";
    }
    // Reached only for a value outside the four enumerators.
    return "";
}

std::optional<QStringList> WindowManagerRig::prepare()
{
    // True only when the file opened and the whole content was written.
    auto write = [](const QString& path, const QByteArray& content) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    };
    const QString config = m_dir.filePath(QStringLiteral("config"));
    switch (m_kind) {
    case Kind::Ratpoison:
        if (!write(config, "set startupmessage 0\n"))
            return std::nullopt;
        return QStringList{QStringLiteral("-f"), config};
    case Kind::I3:
        // Nothing but the defaults: no bar, no programs started.
        if (!write(config, "# vexo-mouse test rig\n"))
            return std::nullopt;
        return QStringList{QStringLiteral("-c"), config};
    case Kind::Openbox:
        // openbox gets no file of its own, only the flag that turns off session management.
        return QStringList{QStringLiteral("--sm-disable")};
    case Kind::Awesome:
        // Its packaged rc.lua (the home has none of its own).
        return QStringList();
    }
    // Reached only for a Kind outside the four.
    return std::nullopt;
}

QString WindowManagerRig::start()
{
    const QString name = QString::fromLatin1(nameOf(m_kind));
    if (!m_dir.isValid() || !m_conn->isValid())
        return QStringLiteral("no folder or no display for %1").arg(name);
    if (QStandardPaths::findExecutable(name).isEmpty())
        return QStringLiteral("%1 is not installed (scripts/deps --test)").arg(name);
    // Checked before the launch: while another manager holds the root, this one could not take it,
    // and managed() could not tell the two apart.
    if (managed())
        return QStringLiteral("another window manager runs on the display");
    const QString home = m_dir.filePath(QStringLiteral("home"));
    if (!QDir().mkpath(home))
        return QStringLiteral("cannot make a home for %1 in %2").arg(name, m_dir.path());
    const std::optional<QStringList> arguments = prepare();
    if (!arguments)
        return QStringLiteral("cannot prepare the files of %1 in %2").arg(name, m_dir.path());
    // The home and the XDG folders point into the rig's folder rather than the test home.
    QProcessEnvironment env = RealApplication::bareEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(home);
    // This file holds both output streams, because the channels are merged; output() reads it.
    m_process.setStandardOutputFile(m_dir.filePath(QStringLiteral("output.log")));
    m_process.start(name, *arguments);
    if (!m_process.waitForStarted(10000))
        return QStringLiteral("%1 does not start: %2").arg(name, m_process.errorString());
    // The wait ends early when the process exits. isRunning() then tells an early exit from
    // success, and a timeout fails as well.
    if (!waitUntil([&] { return m_process.state() == QProcess::NotRunning || managed(); }, kStartTimeoutMs) ||
        !isRunning())
        return QStringLiteral("%1 does not manage the screen\n%2").arg(name, output());
    if (!takesNewWindows())
        return QStringLiteral("%1 does not take the windows mapped\n%2").arg(name, output());
    return QString();
}

bool WindowManagerRig::takesNewWindows() const
{
    // A window manager may hold the root's redirection while it still starts and let the
    // windows mapped meanwhile go (openbox does): a window of our own, mapped again until
    // the window manager has taken it (it sets WM_STATE, as the ICCCM asks of it).
    xcb_connection_t* c = m_conn->get();
    // The probe is a 1x1 window at 0,0, a child of the root, with no attributes set.
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, m_conn->root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t wmState = X11Connection::internAtom(c, "WM_STATE");
    const auto taken = [&] {
        auto* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, probe, wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 2), nullptr);
        const bool set = reply && reply->type != XCB_NONE;
        std::free(reply);
        return set;
    };
    bool done = false;
    // Each round unmaps and maps the probe again, so a new map request reaches a manager that let
    // an earlier one go, and then waits up to 1 s. It gives up after 30 s in all, or as soon as
    // the manager stops running.
    for (QElapsedTimer waited; !done && waited.elapsed() < kStartTimeoutMs && isRunning();) {
        xcb_unmap_window(c, probe);
        xcb_map_window(c, probe);
        xcb_flush(c);
        done = waitUntil(taken, 1000);
    }
    // The probe is destroyed whatever the outcome, so it does not stay on the display during the
    // tests.
    xcb_destroy_window(c, probe);
    xcb_flush(c);
    return done;
}

bool WindowManagerRig::isRunning() const
{
    // A process that still runs but no longer holds the root's redirection counts as not running.
    return m_process.state() == QProcess::Running && managed();
}

bool WindowManagerRig::stop()
{
    // When the manager never started or has already ended, there is nothing to do, and that counts
    // as success.
    if (m_process.state() == QProcess::NotRunning)
        return true;
    // Each leaves on SIGTERM, letting go of the windows it managed.
    m_process.terminate();
    // The wait lasts until the process has exited and the root's redirection has gone as well.
    const bool ended =
        waitUntil([&] { return m_process.state() == QProcess::NotRunning && !managed(); }, kEndTimeoutMs);
    if (!ended) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // A manager that had to be killed, or that exited abnormally, gives false.
    return ended && m_process.exitStatus() == QProcess::NormalExit;
}

QString WindowManagerRig::output() const
{
    QFile log(m_dir.filePath(QStringLiteral("output.log")));
    // The result is empty while no log file exists yet.
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}
