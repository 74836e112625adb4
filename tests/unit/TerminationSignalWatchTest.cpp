// SIGTERM, SIGINT and SIGHUP arrive as events of the event loop, never inside the signal
// handler, and the watch gives back the dispositions it replaced.
#include "platform/linux/TerminationSignalWatch.h"

#include "support/Wait.h"

#include <gtest/gtest.h>

#include <csignal>

TEST(TerminationSignalWatch, EachSignalArrivesThroughTheEventLoopInOrder)
{
    TerminationSignalWatch watch;
    ASSERT_TRUE(watch.isWatching());
    QList<int> received;
    QObject::connect(&watch, &TerminationSignalWatch::received, [&](int signal) { received << signal; });
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGTERM})
        ASSERT_EQ(::raise(signal), 0);
    // The handlers have run and the process lives; nothing was emitted from them.
    EXPECT_TRUE(received.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return received.size() >= 4; }));
    EXPECT_EQ(received, (QList<int>{SIGTERM, SIGINT, SIGHUP, SIGTERM}));
}

TEST(TerminationSignalWatch, OneAtATimeAndTheReplacedDispositionsComeBack)
{
    auto disposition = [](int signal) {
        struct sigaction now = {};
        ::sigaction(signal, nullptr, &now);
        return now.sa_handler;
    };
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction saved = {};
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &saved), 0);
    const auto termBefore = disposition(SIGTERM);
    {
        TerminationSignalWatch watch;
        ASSERT_TRUE(watch.isWatching());
        const auto handler = disposition(SIGHUP);
        EXPECT_NE(handler, SIG_IGN);
        EXPECT_EQ(disposition(SIGTERM), handler);
        EXPECT_EQ(disposition(SIGINT), handler);
        // A second watch leaves the first one's handlers alone.
        TerminationSignalWatch second;
        EXPECT_FALSE(second.isWatching());
        EXPECT_EQ(disposition(SIGHUP), handler);
    }
    EXPECT_EQ(disposition(SIGHUP), SIG_IGN);
    EXPECT_EQ(disposition(SIGTERM), termBefore);
    ::sigaction(SIGHUP, &saved, nullptr);
    // The next watch works again.
    TerminationSignalWatch again;
    EXPECT_TRUE(again.isWatching());
}
