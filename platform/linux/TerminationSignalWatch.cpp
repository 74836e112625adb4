/*
 * Turns termination signals into Qt signals through a pipe: the constructor makes a non-blocking
 * pipe, keeps its write end in a static for the handler and watches the read end with a socket
 * notifier. handle writes one byte per signal, and readPending reads the bytes on the event loop
 * and emits received for each. Only one watch can hold the static write end, and the destructor
 * restores the earlier dispositions before closing the pipe.
 */
#include "platform/linux/TerminationSignalWatch.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSignals, "vexo.signals")

TerminationSignalWatch::TerminationSignalWatch(QObject* parent) : QObject(parent)
{
    // A second watch leaves before touching anything, so its m_readEnd stays -1 and isWatching
    // reports false.
    if (s_writeEnd >= 0) {
        qCWarning(lcSignals) << "a second watch of the termination signals is not installed";
        return;
    }
    int ends[2];
    // Both ends are non-blocking: the handler cannot hang on a full pipe, and readPending's loop
    // ends when the pipe is empty instead of waiting.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcSignals) << "no pipe for the termination signals:" << std::strerror(errno);
        return;
    }
    m_readEnd = ends[0];
    s_writeEnd = ends[1];
    m_notifier = std::make_unique<QSocketNotifier>(m_readEnd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TerminationSignalWatch::readPending);

    struct sigaction action = {};
    action.sa_handler = &TerminationSignalWatch::handle;
    sigemptyset(&action.sa_mask);
    // System calls the signal interrupts go on; the loop sees the signal in the pipe.
    action.sa_flags = SA_RESTART;
    // The dispositions replaced are saved per signal, in kSignals order, for the destructor.
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &m_previous[i]);
}

TerminationSignalWatch::~TerminationSignalWatch()
{
    if (m_readEnd < 0)
        return;
    // The handlers are put back first, and s_writeEnd is set to -1 before the close, so a late
    // handler finds -1 rather than a closed descriptor.
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &m_previous[i], nullptr);
    m_notifier.reset();
    const int writeEnd = s_writeEnd;
    s_writeEnd = -1;
    ::close(writeEnd);
    ::close(m_readEnd);
}

const char* TerminationSignalWatch::nameOf(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

void TerminationSignalWatch::handle(int signal)
{
    // Only what is safe in a signal handler: one write, errno left as it was. A full pipe
    // already holds a signal for the loop.
    const int saved = errno;
    const int writeEnd = s_writeEnd;
    if (writeEnd >= 0) {
        // The numbers of these signals fit in one byte; readPending turns each byte back into a
        // number.
        const unsigned char number = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t written = ::write(writeEnd, &number, 1);
    }
    errno = saved;
}

void TerminationSignalWatch::readPending()
{
    unsigned char numbers[16];
    ssize_t n;
    // Reads up to 16 bytes at a time until the pipe is empty, so signals that arrived together
    // each produce one emission in the order they were written.
    while ((n = ::read(m_readEnd, numbers, sizeof numbers)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            qCInfo(lcSignals).noquote() << nameOf(numbers[i]) << "received";
            Q_EMIT received(numbers[i]);
        }
    }
}
