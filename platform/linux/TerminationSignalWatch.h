#pragma once

#include <QObject>

#include <csignal>
#include <iterator>
#include <memory>

class QSocketNotifier;

// SIGTERM (kill, a service manager), SIGINT (Control-C in a terminal) and SIGHUP (the end of
// the session) as events of the main event loop. The handler only writes the signal's
// number to a pipe; the loop reads it and emits `received`, where anything may be done.
// One watch at a time; the dispositions it replaced come back when it goes.
class TerminationSignalWatch : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignalWatch(QObject* parent = nullptr);
    ~TerminationSignalWatch() override;

    // The handlers are installed (false when the pipe could not be made, or another watch
    // exists: the signals then keep their dispositions).
    bool isWatching() const { return m_readEnd >= 0; }

    // "SIGTERM", "SIGINT" or "SIGHUP".
    static const char* nameOf(int signal);

Q_SIGNALS:
    void received(int signal);

private:
    static void handle(int signal);
    void readPending();

    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
    // The writing end of the pipe, for the handler; -1 while no watch exists.
    static inline volatile std::sig_atomic_t s_writeEnd = -1;

    int m_readEnd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previous[std::size(kSignals)] = {};
};
