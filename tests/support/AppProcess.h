#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class TestHome;

// The built application (VEXO_EXECUTABLE) as a child process living in a test home,
// with the environment of this process (display, sound server) and the logging rules
// given. Its stderr is kept line by line as "<category>: <message>": the system log
// and the run trace of the category "vexo.run" ("window <kind>: <text> | <text>",
// "begin <operation>", "finish <operation>"). Lines are read whenever the event loop
// runs (waitUntil).
class AppProcess : public QObject
{
    Q_OBJECT
public:
    explicit AppProcess(const TestHome& home, QObject* parent = nullptr);
    ~AppProcess() override;

    // Changes the environment of the next start() beyond the home's: a variable set to
    // `value`, or removed when `value` is null.
    void setEnvironmentVariable(const QString& name, const QString& value);
    // The next start() runs the application bound by the modes of files and folders as
    // any user is: run by root, it runs without the capabilities that let root read and
    // write every file (setpriv drops them all), so root's own files answer to their
    // owner's mode bits and other users' files to theirs.
    void setBoundByFileModes(bool bound) { m_boundByFileModes = bound; }
    // Starts the executable; `rules` become QT_LOGGING_RULES. Programs that open
    // addresses (xdg-open) take the desktop entries and defaults of the home first.
    bool start(const QString& rules = QStringLiteral("vexo.run.debug=true"));
    // Terminates the application and waits for it; true when it ended in time.
    bool stop();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    bool wasStarted() const { return m_started; }
    qint64 pid() const { return m_process.processId(); }
    // The exit code once the application has ended by itself.
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }

    using Clock = std::chrono::steady_clock;
    // Taken just before the process was started.
    Clock::time_point startedAt() const { return m_startedAt; }
    // When the first stderr line `line` ("vexo.startup: 6 status item") was written.
    std::optional<Clock::time_point> timeOfLine(const QString& line);
    // Waits until the application has become active (the feature keys are grabbed in
    // the step that then asks for the microphone) and the start-up country check has
    // been answered; the logging rules must hold "vexo.app.info=true". Empty on
    // success, else what is missing.
    QString waitUntilReady(int timeoutMs = 30000);

    // Every stderr line so far.
    QStringList lines();
    // The messages of one category, without its prefix.
    QStringList linesOf(const QString& category);
    // The run trace ("vexo.run").
    QStringList trace() { return linesOf(QStringLiteral("vexo.run")); }
    // The windows the run trace names, as "<kind>: <text> | <text>".
    QStringList windows();
    // Waits until a stderr line satisfies `match`; counts lines from `from` on.
    bool waitForLine(const std::function<bool(const QString&)>& match, int timeoutMs, int from = 0);
    // All stderr so far, for a failure message.
    QString output();
    // The entries of the in-app log of the container.
    QStringList logEntries() const;

private:
    void readError();

    const TestHome& m_home;
    QProcess m_process;
    QList<QPair<QString, QString>> m_environmentChanges;
    QByteArray m_partial;
    QStringList m_lines;
    QList<std::optional<Clock::time_point>> m_times; // one for each line
    Clock::time_point m_startedAt;
    bool m_started = false;
    bool m_boundByFileModes = false;
};
