#pragma once

#include <QHash>

#include <optional>

// Reads what another process of this machine costs from /proc: CPU time over all its
// threads and its resident memory.
class ProcessSampler
{
public:
    explicit ProcessSampler(qint64 pid) : m_pid(pid) {}

    // User plus system time of the whole process (threads that have ended included),
    // in nanoseconds; the kernel counts it in clock ticks (usually 10 ms).
    std::optional<qint64> cpuTicksNs() const;
    // Time on a CPU of every thread now alive, in nanoseconds, from the scheduler's own
    // accounting (nanosecond resolution), by thread id.
    QHash<qint64, qint64> threadRunNs() const;
    // The run time between two threadRunNs() readings: new threads count with all of
    // theirs; a thread that ended in between is missing from `after` and adds nothing
    // (cpuTicksNs() has it).
    static qint64 runNsBetween(const QHash<qint64, qint64>& before, const QHash<qint64, qint64>& after);
    // VmRSS and VmHWM (peak resident size) in kilobytes.
    std::optional<qint64> residentKb() const { return statusField("VmRSS:"); }
    std::optional<qint64> peakResidentKb() const { return statusField("VmHWM:"); }

    // The parts of the resident size: anonymous memory (heap, stacks), file pages
    // (libraries, fonts, resources, mostly shared with other processes) and shared memory.
    std::optional<qint64> anonymousKb() const { return statusField("RssAnon:"); }
    std::optional<qint64> fileKb() const { return statusField("RssFile:"); }
    std::optional<qint64> sharedMemoryKb() const { return statusField("RssShmem:"); }

private:
    std::optional<qint64> statusField(const char* name) const;

    qint64 m_pid;
};
