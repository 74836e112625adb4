// The start-up sequence on fake platform services: its order and what each step leaves.
#include "app/AppDelegate.h"
#include "doubles/FakeKeyTap.h"
#include "doubles/FakeLoginItem.h"
#include "platform/Platform.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "services/support/RQChangeLanguage.h"
#include "services/support/RQVexoLogManager.h"
#include "support/TestHome.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Non-null only while a TraceScope is alive; traceHandler appends the matching messages to it.
QStringList* g_trace = nullptr;
QtMessageHandler g_previous = nullptr;

// A message is kept only if tracing is on and its category is exactly "vexo.startup"; every other
// message goes on to the handler that was installed before, if there was one.
void traceHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (g_trace && context.category && QLatin1String(context.category) == QLatin1String("vexo.startup"))
        g_trace->append(message);
    else if (g_previous)
        g_previous(type, context, message);
}

struct TraceScope
{
    // Sets g_trace before the handler is installed, so the first start-up message is not lost; the
    // filter rule turns on debug output for the start-up category.
    explicit TraceScope(QStringList* trace)
    {
        g_trace = trace;
        QLoggingCategory::setFilterRules(QStringLiteral("vexo.startup.debug=true"));
        g_previous = qInstallMessageHandler(traceHandler);
    }
    ~TraceScope()
    {
        // Puts the previous handler back first, then clears the filter rules and the trace
        // pointer, so no message reaches a list that no longer exists.
        qInstallMessageHandler(g_previous);
        QLoggingCategory::setFilterRules(QString());
        g_trace = nullptr;
    }
};

} // namespace

TEST(Startup, StepsRunInOrderAndTheActivationFollows)
{
    TestHome home;
    QStringList trace;
    auto platform = Platform::createFake();
    auto* tap = static_cast<FakeKeyTap*>(platform->keyTap.get());
    {
        TraceScope scope(&trace);
        AppDelegate delegate(*platform);
        delegate.applicationDidFinishLaunching();
        // Nothing of the activation has run yet: it is queued after the start-up.
        EXPECT_EQ(tap->installCount, 0);
        // The tap install count is 0 right after the launch call and reaches 1 only after
        // waitUntil runs the event loop, which shows that the activation is queued.
        ASSERT_TRUE(waitUntil([&] { return tap->installCount == 1; }));

        EXPECT_EQ(AppDelegate::shared(), &delegate);
        EXPECT_TRUE(delegate.isNetwork);
        // Exactly one observer while the delegate lives; the check after the block expects 0, so
        // destroying the delegate must remove it.
        EXPECT_EQ(
            NotificationCenter::defaultCenter().observerCount(QStringLiteral("KeyNSNotificationCenter")), 1);
        ASSERT_NE(delegate.usbCheckTimer(), nullptr);
        // The USB check must be a repeating timer with a 5000 ms interval, not a single shot.
        EXPECT_TRUE(delegate.usbCheckTimer()->isActive());
        EXPECT_EQ(delegate.usbCheckTimer()->interval(), 5000);
        EXPECT_FALSE(delegate.usbCheckTimer()->isSingleShot());
    }
    QStringList steps;
    // Takes the first space-separated field of each trace line, for example "3 …" gives "3".
    for (const QString& line : trace)
        steps << line.section(u' ', 0, 0);
    // Steps 1 to 14 must each appear exactly once and in ascending order, with no other start-up
    // messages in between.
    EXPECT_EQ(steps,
              (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"}));
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(QStringLiteral("KeyNSNotificationCenter")),
              0);
}

TEST(Startup, TheLoginItemIsRegisteredFromTheSecondStartOn)
{
    TestHome home;
    // All three starts share one TestHome, so the first-run defaults written by start 1 are found
    // by starts 2 and 3, and only those two register the helper.
    for (int start = 1; start <= 3; ++start) {
        auto platform = Platform::createFake();
        auto* login = static_cast<FakeLoginItem*>(platform->loginItem.get());
        AppDelegate delegate(*platform);
        delegate.applicationDidFinishLaunching();
        const QStringList expected =
            start == 1 ? QStringList() : QStringList{QStringLiteral("com.vexo.kx.helper=on")};
        EXPECT_EQ(login->calls, expected) << "start " << start;
        // The standard user defaults are re-read from disk by the next start.
        UserDefaults::resetStandardUserDefaults();
        // Clears the language state so the next start sets it up again, as a fresh launch would.
        RQChangeLanguage::reset();
    }
}

TEST(Startup, TheLogHoldsTheRunsEntriesOnlyAndStaleRecordingsGo)
{
    TestHome home;
    QDir().mkpath(home.documents());
    QDir().mkpath(home.home() + QStringLiteral("/Documents"));
    // Only the lowercase .pcm file directly in documents() must be deleted; the .PCM file shows
    // that the suffix match is case-sensitive, and the file under home/Documents lies outside the
    // cleaned folder.
    const QString stale = home.documents() + QStringLiteral("/a.pcm");
    const QString upper = home.documents() + QStringLiteral("/a.PCM");
    const QString mine = home.home() + QStringLiteral("/Documents/x.pcm");
    for (const QString& p : {stale, upper, mine}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("pcm");
    }
    // An entry from an earlier run; the log must begin with this run's two path entries, so the
    // earlier entry must not come first.
    RQVexoLogManager::setLogWithLog(QStringLiteral("from the run before"));

    auto platform = Platform::createFake();
    AppDelegate delegate(*platform);
    delegate.applicationDidFinishLaunching();

    const auto entries = RQVexoLogManager::readEntries(RQVexoLogManager::logFilePath());
    ASSERT_TRUE(entries.has_value());
    ASSERT_GE(entries->size(), 2);
    // Both entries embed home.documents() and end with a space and a newline, so a change in the
    // spacing makes these checks fail.
    EXPECT_EQ(entries->at(0), QStringLiteral("日志路径--%1/logFile.txt \n").arg(home.documents()));
    EXPECT_EQ(entries->at(1), QStringLiteral("录音文件路径--%1 \n").arg(home.documents()));
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(upper));
    EXPECT_TRUE(QFile::exists(mine));
}
