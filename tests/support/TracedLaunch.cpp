/*
 * Runs the built executable in a test home's environment with the start-up logging category turned
 * on. Its message pattern puts the boot-clock time in front of every line. The constructor
 * prepares the process and connects stderr to readTrace(), so lines are parsed only while the
 * event loop runs. start() records the start time, traced() looks up a step, and stop() ends the
 * process.
 */
#include "support/TracedLaunch.h"

#include "support/TestHome.h"

#include <QProcessEnvironment>
#include <QRegularExpression>

TracedLaunch::TracedLaunch(const TestHome& home)
{
    QProcessEnvironment env;
    // Each "NAME=value" string is split at its first '='. An entry with no '=', or with '=' as its
    // first character, is skipped; the value keeps any further '='.
    for (const QString& entry : home.environment()) {
        const qsizetype eq = entry.indexOf(u'=');
        if (eq > 0)
            env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    // The icon goes to the XEmbed tray of the private display, not to a tray service
    // that the session bus of whoever runs this may offer.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("vexo.startup.debug=true"));
    env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{time boot} %{category}: %{message}"));
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // Only stderr carries the trace, so stdout is discarded.
    m_process.setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] { readTrace(); });
}

TracedLaunch::~TracedLaunch()
{
    stop();
}

bool TracedLaunch::start()
{
    // This is taken before the launch, so the time of every traced step should come after it.
    m_started = Clock::now();
    m_process.start(QStringLiteral(VEXO_EXECUTABLE), {});
    return m_process.waitForStarted(10000);
}

void TracedLaunch::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // SIGTERM comes first and a kill follows after 10 s. The last wait lets a killed process be
    // reaped.
    m_process.terminate();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    m_process.waitForFinished(2000);
}

std::optional<TracedLaunch::Clock::time_point> TracedLaunch::traced(const QString& step) const
{
    const auto it = m_trace.constFind(step);
    if (it == m_trace.constEnd())
        return std::nullopt;
    return it.value();
}

void TracedLaunch::readTrace()
{
    // A read may end in the middle of a line. Only complete lines are taken, and the rest waits
    // here for the next read.
    m_pending += m_process.readAllStandardError();
    static const QRegularExpression line(QStringLiteral(R"(^\s*(\d+)\.(\d{3}) vexo\.startup: (.*)$)"));
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QString text = QString::fromUtf8(m_pending.left(end));
        m_pending.remove(0, end + 1);
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch())
            continue;
        // For example, "  12.345 vexo.startup: 6 status item" gives 12*1000+345 = 12345 ms and the
        // step "6 status item". The fraction must have exactly three digits.
        const qint64 ms = m.captured(1).toLongLong() * 1000 + m.captured(2).toLongLong();
        // When a step is traced twice, the later time replaces the earlier one.
        m_trace.insert(m.captured(3).trimmed(), Clock::time_point(std::chrono::milliseconds(ms)));
    }
}
