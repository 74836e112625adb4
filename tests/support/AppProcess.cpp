/*
 * Runs the built executable as a child process with an environment made from the test home, and
 * keeps its stderr as timed lines to query. Lines are parsed only when readError runs: on
 * readyReadStandardError during the event loop, or at the start of each query. Callers therefore
 * see whatever has arrived so far. start() must come before the waits; stop() or the destructor
 * ends the process.
 */
#include "support/AppProcess.h"

#include "services/support/RQVexoLogManager.h"
#include "support/TestHome.h"
#include "support/Wait.h"

#include <QProcessEnvironment>
#include <QRegularExpression>

#include <unistd.h>

AppProcess::AppProcess(const TestHome& home, QObject* parent) : QObject(parent), m_home(home)
{
    // Stdout goes nowhere; only stderr is kept, where Qt's messages are written.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    connect(&m_process, &QProcess::readyReadStandardError, this, &AppProcess::readError);
}

AppProcess::~AppProcess()
{
    // Asks the child to terminate and kills it after 5 s. It then waits up to 2 s more so the
    // QProcess is not destroyed while the child still runs.
    if (isRunning()) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool AppProcess::start(const QString& rules)
{
    // Starts from an empty environment rather than the system one, so only the home's entries go
    // in; an entry with no '=' or starting with '=' is skipped.
    QProcessEnvironment env;
    for (const QString& entry : m_home.environment()) {
        const qsizetype eq = entry.indexOf(u'=');
        if (eq > 0)
            env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    // The pattern puts the boot time, in seconds with milliseconds, before the category; readError
    // parses it back into a time point.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
    env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{time boot} %{category}: %{message}"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Applied in the order recorded, so a later change of the same name wins, and a null value
    // removes the variable.
    for (const auto& change : std::as_const(m_environmentChanges)) {
        if (change.second.isNull())
            env.remove(change.first);
        else
            env.insert(change.first, change.second);
    }
    // The status item goes to a tray of the private display, never to a tray service
    // that the session bus of whoever runs the tests may offer.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // xdg-open takes its generic road: mimeapps.list and desktop entries, the home's first.
    for (const char* name : {"BROWSER", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION",
                             "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID"})
        env.remove(QString::fromLatin1(name));
    m_process.setProcessEnvironment(env);
    m_startedAt = Clock::now();
    // setpriv drops every inheritable and bounding capability before running the executable; used
    // only for root, and only when asked.
    if (m_boundByFileModes && ::geteuid() == 0)
        m_process.start(QStringLiteral("setpriv"),
                        {QStringLiteral("--inh-caps=-all"), QStringLiteral("--bounding-set=-all"),
                         QStringLiteral("--"), QStringLiteral(VEXO_EXECUTABLE)});
    else
        m_process.start(QStringLiteral(VEXO_EXECUTABLE), {});
    // Waits up to 10 s for the start; CloudAppTest reads m_started to decide whether the end of
    // the process is checked.
    m_started = m_process.waitForStarted(10000);
    return m_started;
}

void AppProcess::setEnvironmentVariable(const QString& name, const QString& value)
{
    m_environmentChanges.append({name, value});
}

bool AppProcess::stop()
{
    if (!isRunning())
        return true;
    m_process.terminate();
    // waitUntil spins the event loop, so stderr is still read while waiting; the last readError
    // collects output written just before the end.
    const bool ended = waitUntil([this] { return !isRunning(); }, 10000);
    readError();
    return ended;
}

QString AppProcess::waitUntilReady(int timeoutMs)
{
    auto starts = [](const char* text) {
        return [prefix = QString::fromLatin1(text)](const QString& line) { return line.startsWith(prefix); };
    };
    // Each line is waited for with its own timeout, so the whole wait can last up to twice
    // timeoutMs.
    if (!waitForLine(starts("vexo.app: getAudioAuthentication"), timeoutMs))
        return QStringLiteral("the application never became active");
    if (!waitForLine(starts("vexo.app: checkCountry----"), timeoutMs))
        return QStringLiteral("the country check was not answered");
    return QString();
}

void AppProcess::readError()
{
    // Bytes are kept across reads until a newline arrives, so a line split over two reads is
    // joined before it is parsed.
    m_partial += m_process.readAllStandardError();
    qsizetype nl;
    // "<seconds>.<milliseconds> <category>: <message>"; the lines that follow the first
    // of a message of several lines carry no time.
    static const QRegularExpression timed(QStringLiteral(R"(^\s*(\d+)\.(\d{3}) (.*)$)"));
    while ((nl = m_partial.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_partial.left(nl));
        m_partial.remove(0, nl + 1);
        const QRegularExpressionMatch m = timed.match(line);
        if (m.hasMatch()) {
            // For example, "12.345 vexo.app: x" gives 12345 ms and the line "vexo.app: x".
            const qint64 ms = m.captured(1).toLongLong() * 1000 + m.captured(2).toLongLong();
            m_lines << m.captured(3);
            m_times << Clock::time_point(std::chrono::milliseconds(ms));
        } else {
            // An untimed line gets nullopt, so m_times stays the same length as m_lines and
            // indexes match.
            m_lines << line;
            m_times << std::nullopt;
        }
    }
}

std::optional<AppProcess::Clock::time_point> AppProcess::timeOfLine(const QString& line)
{
    readError();
    // Matches the whole line without its time; the first occurrence wins.
    const qsizetype at = m_lines.indexOf(line);
    return at < 0 ? std::nullopt : m_times.at(at);
}

QStringList AppProcess::lines()
{
    readError();
    return m_lines;
}

QStringList AppProcess::linesOf(const QString& category)
{
    const QString prefix = category + QStringLiteral(": ");
    QStringList out;
    // For example, category "vexo.run" and the line "vexo.run: begin x" give "begin x".
    for (const QString& line : lines())
        if (line.startsWith(prefix))
            out << line.mid(prefix.size());
    return out;
}

QStringList AppProcess::windows()
{
    QStringList out;
    for (const QString& line : trace())
        if (line.startsWith(QStringLiteral("window ")))
            out << line.mid(7);
    return out;
}

bool AppProcess::waitForLine(const std::function<bool(const QString&)>& match, int timeoutMs, int from)
{
    return waitUntil(
        [&] {
            const QStringList all = lines();
            // Starting at `from` lets a caller pass the line count taken before an action, so
            // older lines cannot satisfy the match.
            for (qsizetype i = from; i < all.size(); ++i)
                if (match(all.at(i)))
                    return true;
            return false;
        },
        timeoutMs);
}

QString AppProcess::output()
{
    // Adds the unfinished partial line too, so a failure message shows output that has no newline
    // yet.
    return lines().join(u'\n') + QString::fromUtf8(m_partial);
}

QStringList AppProcess::logEntries() const
{
    // A log that cannot be read gives an empty list.
    return RQVexoLogManager::readEntries(m_home.documents() + QStringLiteral("/logFile.txt"))
        .value_or(QStringList());
}
