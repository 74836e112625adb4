// The built application started as a new user would: in a temporary home on a
// private X server.
#include "services/support/RQVexoLogManager.h"
#include "support/TestHome.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

class Launch : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (auto& p : processes) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000))
                    p->kill();
                p->waitForFinished(2000);
            }
        }
    }

    QProcess* start()
    {
        auto p = std::make_unique<QProcess>();
        p->setEnvironment(home.environment());
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(QProcess::nullDevice());
        p->start(QStringLiteral(VEXO_EXECUTABLE), {});
        EXPECT_TRUE(p->waitForStarted(5000));
        processes.push_back(std::move(p));
        return processes.back().get();
    }

    void stop(QProcess* p)
    {
        p->terminate();
        ASSERT_TRUE(p->waitForFinished(10000));
    }

    QStringList logEntries() const
    {
        return RQVexoLogManager::readEntries(home.documents() + QStringLiteral("/logFile.txt"))
            .value_or(QStringList());
    }

    // Window ids of the visible windows named `name` (xdotool asks the X server).
    static QStringList visibleWindows(const QString& name)
    {
        QProcess x;
        x.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--name"), QStringLiteral("^%1$").arg(name)});
        x.waitForFinished(5000);
        return QString::fromUtf8(x.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

    TestHome home;
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(Launch, TwoFreshStarts)
{
    QDir().mkpath(home.documents());
    QDir().mkpath(home.home() + QStringLiteral("/Documents"));
    const QString stale = home.documents() + QStringLiteral("/a.pcm");
    const QString upper = home.documents() + QStringLiteral("/a.PCM");
    const QString mine = home.home() + QStringLiteral("/Documents/x.pcm");
    for (const QString& path : {stale, upper, mine}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    const QString autostart = home.config() + QStringLiteral("/autostart/com.vexo.kx.helper.desktop");

    QProcess* first = start();
    ASSERT_TRUE(waitUntil([&] { return logEntries().size() >= 2; }, 20000));
    const QStringList entries = logEntries();
    EXPECT_EQ(entries.value(0), QStringLiteral("日志路径--%1/logFile.txt \n").arg(home.documents()));
    EXPECT_EQ(entries.value(1), QStringLiteral("录音文件路径--%1 \n").arg(home.documents()));
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(upper));
    EXPECT_TRUE(QFile::exists(mine));
    EXPECT_FALSE(QFile::exists(autostart));
    EXPECT_TRUE(QFile::exists(home.config() + QStringLiteral("/vexo-mouse/defaults.conf")));
    stop(first);

    QProcess* second = start();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(autostart); }, 20000));
    QFile entry(autostart);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        QString::fromUtf8(entry.readAll()).contains(QStringLiteral("\nExec=%1\n").arg(VEXO_EXECUTABLE)));
    stop(second);
}

TEST_F(Launch, ASecondLaunchBringsTheFirstWindowForward)
{
    start();
    QStringList windows;
    ASSERT_TRUE(waitUntil([&] { return !(windows = visibleWindows(QStringLiteral("Vexo Mouse"))).isEmpty(); },
                          20000));
    ASSERT_EQ(windows.size(), 1);
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowunmap"), windows.first()});
    ASSERT_TRUE(waitUntil([&] { return visibleWindows(QStringLiteral("Vexo Mouse")).isEmpty(); }));

    QProcess* again = start();
    ASSERT_TRUE(again->waitForFinished(10000));
    EXPECT_EQ(again->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(again->exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return visibleWindows(QStringLiteral("Vexo Mouse")).size() == 1; }));
}

} // namespace
