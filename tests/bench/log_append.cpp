// Cost of one in-app log append on a short log and on a long one. The log keeps
// its property-list form; an append writes only the array's tail, so the two
// figures should be about the same.
#include "services/support/RQVexoLogManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

// Mean time of one append, in microseconds, once the log holds `entries` entries.
double meanAppendMicros(int entries, int samples)
{
    RQVexoLogManager::remove();
    const QString entry =
        QStringLiteral("-----socket message----- {\"action\":\"result\",\"code\":\"0\",\"data\":"
                       "\"{\\\"cn\\\":{\\\"st\\\":{\\\"type\\\":\\\"0\\\"}}}\"}");
    for (int i = 0; i < entries; ++i)
        RQVexoLogManager::setLogWithLog(entry);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < samples; ++i)
        RQVexoLogManager::setLogWithLog(entry);
    const double mean = double(timer.nsecsElapsed()) / 1000.0 / samples;
    const auto stored = RQVexoLogManager::readEntries(RQVexoLogManager::logFilePath());
    if (!stored || stored->size() != entries + samples)
        std::fprintf(stderr, "log holds %lld entries, expected %d\n",
                     stored ? qlonglong(stored->size()) : -1LL, entries + samples);
    return mean;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    QCoreApplication app(argc, argv);

    const int samples = 200;
    const double shortLog = meanAppendMicros(10, samples);
    const double longLog = meanAppendMicros(20000, samples);
    const double ratio = longLog / shortLog;
    std::printf("log append at 10 entries:     %8.1f us mean over %d appends\n", shortLog, samples);
    std::printf("log append at 20,000 entries: %8.1f us mean over %d appends\n", longLog, samples);
    std::printf("ratio 20,000 / 10: %.2f (goal: ratio ~1)  [%d cores]\n", ratio, QThread::idealThreadCount());
    RQVexoLogManager::remove();
    return 0;
}
