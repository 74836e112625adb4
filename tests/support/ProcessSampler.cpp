/*
 * Reads another process's CPU time and memory from /proc text files on every call, with nothing
 * cached, so each reading reflects the moment it was taken. Unreadable files give empty data,
 * which becomes nullopt or an empty map.
 */
#include "support/ProcessSampler.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

// Gives an empty array when the file cannot be opened, for example once the process has gone.
QByteArray readProc(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace

std::optional<qint64> ProcessSampler::cpuTicksNs() const
{
    const QByteArray stat = readProc(QStringLiteral("/proc/%1/stat").arg(m_pid));
    // The command name may hold blanks and parentheses: the fields start after the last ')'.
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // close + 2 skips the ')' and the blank after it, so fields[0] is the state. That makes utime
    // fields[11] and stime fields[12].
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // Fields from "state" (3rd) on: utime is the 14th, stime the 15th.
    if (fields.size() < 13)
        return std::nullopt;
    bool okUser = false, okSystem = false;
    const qint64 ticks = fields[11].toLongLong(&okUser) + fields[12].toLongLong(&okSystem);
    if (!okUser || !okSystem)
        return std::nullopt;
    // Ticks to nanoseconds: at 100 ticks per second a tick is 10000000 ns, so 250 ticks become
    // 2500000000 ns (2.5 s).
    return ticks * (1000000000LL / ::sysconf(_SC_CLK_TCK));
}

QHash<qint64, qint64> ProcessSampler::threadRunNs() const
{
    QHash<qint64, qint64> run;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(m_pid);
    const QStringList ids = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& id : ids) {
        const QByteArray line = readProc(tasks + u'/' + id + QStringLiteral("/schedstat"));
        bool ok = false;
        // The first number in schedstat is the time on a CPU in nanoseconds. A thread that ends
        // between the listing and the read is left out.
        const qint64 ns = line.split(' ').value(0).toLongLong(&ok);
        if (ok)
            run.insert(id.toLongLong(), ns);
    }
    return run;
}

qint64 ProcessSampler::runNsBetween(const QHash<qint64, qint64>& before, const QHash<qint64, qint64>& after)
{
    qint64 total = 0;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        total += it.value() - before.value(it.key(), 0);
    return total;
}

std::optional<qint64> ProcessSampler::statusField(const char* name) const
{
    const QByteArray status = readProc(QStringLiteral("/proc/%1/status").arg(m_pid));
    for (const QByteArray& line : status.split('\n')) {
        if (!line.startsWith(name))
            continue;
        bool ok = false;
        // A line reads like "VmRSS:   1234 kB": after the name, the first word is the number. The
        // colon in the name keeps the prefix match exact.
        const qint64 kb = line.mid(int(qstrlen(name))).trimmed().split(' ').value(0).toLongLong(&ok);
        if (ok)
            return kb;
    }
    return std::nullopt;
}
