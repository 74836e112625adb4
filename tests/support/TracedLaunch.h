#pragma once

#include <QByteArray>
#include <QHash>
#include <QProcess>
#include <QString>

#include <chrono>
#include <optional>

class TestHome;

// The built application started in a test home with its start-up trace switched on.
// Its stderr is read as it comes (from the event loop): each "vexo.startup" line carries
// the monotonic clock of the moment it was written ("%{time boot}", in whole
// milliseconds), the same clock as std::chrono::steady_clock.
class TracedLaunch
{
public:
    using Clock = std::chrono::steady_clock;

    explicit TracedLaunch(const TestHome& home);
    ~TracedLaunch();
    TracedLaunch(const TracedLaunch&) = delete;
    TracedLaunch& operator=(const TracedLaunch&) = delete;

    // Starts the executable; `started` is taken just before.
    bool start();
    void stop();

    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }
    Clock::time_point started() const { return m_started; }
    // When the start-up trace line `step` ("6 status item") was written.
    std::optional<Clock::time_point> traced(const QString& step) const;

private:
    void readTrace();

    QProcess m_process;
    QByteArray m_pending;
    QHash<QString, Clock::time_point> m_trace;
    Clock::time_point m_started;
};
