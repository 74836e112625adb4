// The built application as a user starts it: time from the process start to its
// status item in the system tray, then what it costs while it sits idle for a minute
// (CPU time and resident memory). It runs on a private X server with a system tray
// host and a private sound server, in a temporary home.
#include "support/AppProcess.h"
#include "support/BenchServers.h"
#include "support/ProcessSampler.h"
#include "support/PulseAudioRig.h"
#include "support/TestHome.h"
#include "support/Wait.h"
#include "support/XEmbedTrayHost.h"
#include "support/XvfbServer.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// The first launch is the first run in a new home, and the other four give the "later starts"
// median.
constexpr int kLaunches = 5;
constexpr int kIdleSeconds = 60;
// Gives start-up and the first activation time to settle before idle CPU and memory are measured.
constexpr int kSettleMs = 5000;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Takes its argument by copy, so sorting does not reorder the caller's list. An empty list gives
// 0. For example, {3,1,2,4} sorts to 1,2,3,4; n is 4, which is even, so the result is (2+3)/2 =
// 2.5.
double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The first icon that docked at or after `since`.
std::optional<XEmbedTrayHost::Icon> iconSince(const XEmbedTrayHost& tray, Clock::time_point since)
{
    // The tray still lists the icons of earlier launches, so filtering by this launch's start time
    // picks its own icon. The first match in list order wins.
    for (const XEmbedTrayHost::Icon& icon : tray.icons()) {
        if (icon.dockRequested >= since)
            return icon;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    TestHome home;
    XvfbServer xvfb;
    if (!BenchServers::startDisplay(xvfb))
        return 1;
    PulseAudioRig sound;
    if (!BenchServers::startSound(sound))
        return 1;
    XEmbedTrayHost tray;
    if (!tray.start()) {
        std::fprintf(stderr, "cannot claim the system tray of the private display\n");
        return 1;
    }
    // The display, the sound server and the tray host are all running before the Qt application
    // object exists; any one failing ends the run with 1.
    QCoreApplication app(argc, argv);
    const int cores = QThread::idealThreadCount();

    // Start-up: the first launch meets a new home (first-run defaults), the later ones
    // the home it left, as at every login.
    QList<double> shownMs, mappedMs;
    // Where the time goes: the steps of the start-up before the status item.
    const QStringList steps{QStringLiteral("1 login item"), QStringLiteral("3 reachability"),
                            QStringLiteral("4 clear log"), QStringLiteral("6 status item")};
    // One list of times per step, kept at the same index as the step in steps.
    QList<QList<double>> stepMs(steps.size());
    std::unique_ptr<AppProcess> last;
    for (int i = 0; i < kLaunches; ++i) {
        auto launched = std::make_unique<AppProcess>(home);
        // The logging rule turns on the "vexo.startup:" trace lines that timeOfLine looks for
        // below.
        if (!launched->start(QStringLiteral("vexo.startup.debug=true"))) {
            std::fprintf(stderr, "cannot start %s\n", VEXO_EXECUTABLE);
            return 1;
        }
        std::optional<XEmbedTrayHost::Icon> icon;
        const bool docked = waitUntil(
            [&] {
                icon = iconSince(tray, launched->startedAt());
                // A launch counts as docked only when its icon is mapped and the "14 usb timer"
                // trace line has appeared, with a limit of 20 s.
                return icon && icon->isMapped &&
                       launched->timeOfLine(QStringLiteral("vexo.startup: 14 usb timer"));
            },
            20000);
        if (!docked || !launched->isRunning()) {
            std::fprintf(stderr, "launch %d: the status item never reached the tray\n", i + 1);
            return 1;
        }
        // shownMs holds the time to the dock request and mappedMs the later time the tray mapped
        // the icon.
        shownMs << msBetween(launched->startedAt(), icon->dockRequested);
        mappedMs << msBetween(launched->startedAt(), icon->mapped);
        for (qsizetype k = 0; k < steps.size(); ++k) {
            // A step whose line never appeared adds nothing for that launch, so its median may
            // cover fewer launches, or print 0 if none reached it.
            if (const auto step = launched->timeOfLine(QStringLiteral("vexo.startup: ") + steps[k]))
                stepMs[k] << msBetween(launched->startedAt(), *step);
        }
        // Every launch but the last is stopped. The last one stays running for the idle
        // measurement.
        if (i + 1 < kLaunches)
            launched->stop();
        else
            last = std::move(launched);
    }
    std::printf("start-up to the status item shown (dock request at the tray), first run: %.1f ms; later "
                "starts: median %.1f ms over %d (goal <= 300 ms) [%d cores]\n",
                shownMs.first(), median(shownMs.mid(1)), kLaunches - 1, cores);
    std::printf("  icon mapped in the tray: first run %.1f ms, later median %.1f ms\n", mappedMs.first(),
                median(mappedMs.mid(1)));
    QStringList reached;
    for (qsizetype k = 0; k < steps.size(); ++k)
        reached << QStringLiteral("\"%1\" %2 ms").arg(steps[k]).arg(median(stepMs[k]), 0, 'f', 0);
    std::printf(
        "  start-up trace reached, median of all launches (whole ms; before \"1 login item\" the process "
        "loads and Qt starts): %s\n",
        qPrintable(reached.join(QStringLiteral(", "))));

    // Idle: after start-up and the work of the first activation have settled.
    spinFor(kSettleMs);
    ProcessSampler sampler(last->pid());
    const auto ticksBefore = sampler.cpuTicksNs();
    const auto runBefore = sampler.threadRunNs();
    const Clock::time_point from = Clock::now();
    qint64 maxRssKb = 0;
    // Sixty one-second steps. Each step checks that the process still runs and keeps the largest
    // resident size seen, with a failed reading counting as 0.
    for (int s = 0; s < kIdleSeconds; ++s) {
        spinFor(1000);
        if (!last->isRunning()) {
            std::fprintf(stderr, "the application ended while idle\n");
            return 1;
        }
        maxRssKb = std::max(maxRssKb, sampler.residentKb().value_or(0));
    }
    const auto ticksAfter = sampler.cpuTicksNs();
    const auto runAfter = sampler.threadRunNs();
    // Divides by the measured wall time rather than by kIdleSeconds, because spinning and sampling
    // stretch the loop past 60 s.
    const double seconds = msBetween(from, Clock::now()) / 1000.0;
    const qint64 rssKb = sampler.residentKb().value_or(0);
    const qint64 peakKb = sampler.peakResidentKb().value_or(0);
    const qint64 anonymousKb = sampler.anonymousKb().value_or(0);
    const qint64 fileKb = sampler.fileKb().value_or(0);
    const qint64 shmemKb = sampler.sharedMemoryKb().value_or(0);
    // Only the tick readings are required; the scheduler run times go to runNsBetween whether or
    // not they were read.
    if (!ticksBefore || !ticksAfter) {
        std::fprintf(stderr, "cannot read the application's CPU time\n");
        return 1;
    }
    // Percent of one core: for example, 60 ms of run time over 60 s gives 0.06e9 / 60e9 × 100 =
    // 0.1 %.
    const double runPercent = ProcessSampler::runNsBetween(runBefore, runAfter) / (seconds * 1e9) * 100.0;
    const double tickPercent = (*ticksAfter - *ticksBefore) / (seconds * 1e9) * 100.0;
    std::printf("idle over %.0f s after start-up: CPU %.3f %% of one core (scheduler run time; clock ticks "
                "give %.3f %%) (goal <= 0.1 %%) [%d cores]\n",
                seconds, runPercent, tickPercent, cores);
    // Kilobytes divided by 1024 give MB, so 40960 kB prints as 40.0 MB, the goal.
    std::printf(
        "idle resident memory: %.1f MB at the end, at most %.1f MB while idle, peak since start %.1f MB "
        "(goal <= 40 MB) [%d cores]\n",
        rssKb / 1024.0, maxRssKb / 1024.0, peakKb / 1024.0, cores);
    std::printf("  of it anonymous (heap, stacks) %.1f MB, file pages (libraries, fonts; shared with other "
                "processes) %.1f MB, shared memory %.1f MB\n",
                anonymousKb / 1024.0, fileKb / 1024.0, shmemKb / 1024.0);
    return 0;
}
