#include "services/speech/RQSpeechFramePacer.h"
#include "support/Wait.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Ticks a pacer a number of times and keeps the moment of each tick; the tick named by
// `stallAt` blocks the thread for `stallMs` first, as a loaded machine does.
struct PacedTicks
{
    QList<qint64> at;
    explicit PacedTicks(int intervalMs, int count, int stallAt = -1, int stallMs = 0)
    {
        RQSpeechFramePacer pacer(intervalMs);
        QElapsedTimer clock;
        QObject::connect(&pacer, &RQSpeechFramePacer::tick, [&] {
            if (int(at.size()) == stallAt)
                QThread::msleep(stallMs);
            at << clock.nsecsElapsed() / 1000;
            if (int(at.size()) < count)
                pacer.next();
        });
        clock.start();
        pacer.start();
        EXPECT_TRUE(waitUntil([&] { return int(at.size()) >= count; }, 20000));
    }
};

} // namespace

TEST(RQSpeechFramePacer, TicksOneIntervalApartOnAverage)
{
    const PacedTicks ticks(10, 20);
    ASSERT_EQ(ticks.at.size(), 20);
    // A timer never fires early: twenty ticks take at least twenty intervals.
    EXPECT_GE(ticks.at.last(), 20 * 10'000 - 1'000);
}

TEST(RQSpeechFramePacer, AStallSendsNoBurstOfTheFramesThatFellDue)
{
    // The fifth tick blocks for ten intervals; the seven ticks after it still take seven
    // intervals, instead of catching up with the grid all at once.
    const PacedTicks ticks(10, 12, 4, 100);
    ASSERT_EQ(ticks.at.size(), 12);
    EXPECT_GE(ticks.at.at(5) - ticks.at.at(4), 10'000 - 1'000);
    EXPECT_GE(ticks.at.at(11) - ticks.at.at(4), 7 * 10'000 - 1'000);
}
