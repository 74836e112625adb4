#include "support/WindowManagerRig.h"

#include "platform/x11/X11Connection.h"
#include "support/RealApplication.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// How long it may take to start or end on a loaded machine.
constexpr int kStartTimeoutMs = 30000;
constexpr int kEndTimeoutMs = 10000;

} // namespace

WindowManagerRig::WindowManagerRig() : m_conn(std::make_unique<X11Connection>())
{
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
    auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, m_conn->root()), nullptr);
    const bool redirected = attrs && (attrs->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
    std::free(attrs);
    return redirected;
}

QString WindowManagerRig::start()
{
    if (!m_dir.isValid() || !m_conn->isValid())
        return QStringLiteral("no folder or no display for ratpoison");
    if (QStandardPaths::findExecutable(QStringLiteral("ratpoison")).isEmpty())
        return QStringLiteral("ratpoison is not installed (scripts/deps --test)");
    if (managed())
        return QStringLiteral("another window manager runs on the display");
    const QString home = m_dir.filePath(QStringLiteral("home"));
    const QString rc = m_dir.filePath(QStringLiteral("ratpoisonrc"));
    QFile rcFile(rc);
    const QByteArray settings = "set startupmessage 0\n";
    if (!QDir().mkpath(home) || !rcFile.open(QIODevice::WriteOnly) ||
        rcFile.write(settings) != settings.size())
        return QStringLiteral("cannot prepare the files of ratpoison in %1").arg(m_dir.path());
    rcFile.close();
    QProcessEnvironment env = RealApplication::bareEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(home);
    m_process.setStandardOutputFile(m_dir.filePath(QStringLiteral("output.log")));
    m_process.start(QStringLiteral("ratpoison"), {QStringLiteral("-f"), rc});
    if (!m_process.waitForStarted(10000))
        return QStringLiteral("ratpoison does not start: %1").arg(m_process.errorString());
    if (!waitUntil([&] { return m_process.state() == QProcess::NotRunning || managed(); }, kStartTimeoutMs) ||
        !isRunning())
        return QStringLiteral("ratpoison does not manage the screen\n%1").arg(output());
    return QString();
}

bool WindowManagerRig::isRunning() const
{
    return m_process.state() == QProcess::Running && managed();
}

bool WindowManagerRig::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return true;
    // It leaves on SIGTERM, letting go of the windows it managed.
    m_process.terminate();
    const bool ended =
        waitUntil([&] { return m_process.state() == QProcess::NotRunning && !managed(); }, kEndTimeoutMs);
    if (!ended) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    return ended && m_process.exitStatus() == QProcess::NormalExit;
}

QString WindowManagerRig::output() const
{
    QFile log(m_dir.filePath(QStringLiteral("output.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}
