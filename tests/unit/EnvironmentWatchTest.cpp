// Reachability, the audio-device listing and the microphone permission of the
// application delegate, on scripted platform services.
#include "app/AppDelegate.h"
#include "doubles/FakeAudioDevices.h"
#include "doubles/FakeMicrophoneAuthorization.h"
#include "doubles/FakeReachability.h"
#include "platform/Platform.h"
#include "platform/linux/NetworkInformationReachability.h"
#include "services/support/RQChangeLanguage.h"
#include "services/support/RQVexoLogManager.h"
#include "support/StderrCapture.h"
#include "support/TestHome.h"
#include "support/Wait.h"
#include "ui/windows/WindowLevel.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Tests how AppDelegate reports network status, the audio-device list and the microphone
// permission, all on the fakes that Platform::createFake installs, plus the status mapping of
// NetworkInformationReachability on the real QNetworkInformation backend. SystemLog installs a Qt
// message handler that collects messages of the "vexo.app" category into its list while it lives
// and passes all others to the handler it replaced. The globals g_lines and g_previous are the
// state that handler and SystemLog share. The Environment fixture builds a fresh fake platform and
// delegate for each test and keeps typed pointers to the fakes so tests can script them.
QStringList* g_lines = nullptr;
QtMessageHandler g_previous = nullptr;

void captureHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // A null category never matches. Messages are collected only while g_lines points at a live
    // list; everything else goes on to the earlier handler.
    if (g_lines && context.category && QLatin1String(context.category) == QLatin1String("vexo.app"))
        g_lines->append(message);
    else if (g_previous)
        g_previous(type, context, message);
}

// The system-log lines of the application delegate while it lives.
struct SystemLog
{
    SystemLog()
    {
        g_lines = &lines;
        // The globals hold one capture at a time, so each SystemLog must end before the next
        // begins, as the inner block of NoDevicesAndAnUnreachableAudioSystem does.
        g_previous = qInstallMessageHandler(captureHandler);
    }
    ~SystemLog()
    {
        qInstallMessageHandler(g_previous);
        g_lines = nullptr;
    }
    QStringList lines;
};

class Environment : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The language is set before the delegate is built so that localized notice texts are the
        // English ones.
        RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
        platform = Platform::createFake();
        // These casts rely on createFake having put the fake services in place; the pointers are
        // owned by platform and are valid only while it lives.
        reachability = static_cast<FakeReachability*>(platform->reachability.get());
        audio = static_cast<FakeAudioDevices*>(platform->audioDevices.get());
        microphone = static_cast<FakeMicrophoneAuthorization*>(platform->microphone.get());
        delegate = std::make_unique<AppDelegate>(*platform);
    }
    // Only visible notices count, so a notice that was closed or hidden drops out of the result.
    static QList<RQAppAdaptWindowController*> visibleNotices()
    {
        QList<RQAppAdaptWindowController*> notices;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* n = qobject_cast<RQAppAdaptWindowController*>(w); n && n->isVisible())
                notices << n;
        }
        return notices;
    }
    static QStringList logEntries()
    {
        // A log file that cannot be read gives an empty list instead of failing here.
        return RQVexoLogManager::readEntries(RQVexoLogManager::logFilePath()).value_or(QStringList());
    }

    TestHome home;
    std::unique_ptr<Platform> platform;
    FakeReachability* reachability = nullptr;
    FakeAudioDevices* audio = nullptr;
    FakeMicrophoneAuthorization* microphone = nullptr;
    // Declared after platform so that it is destroyed first, since it was built from a reference
    // to *platform.
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace

TEST_F(Environment, ReachabilityDownAndUpAgainShowsOneNotice)
{
    delegate->isNetwork = true;
    SystemLog log;
    delegate->getNetworkState();
    EXPECT_EQ(reachability->starts, 1);

    // The statuses follow the mapping tested below: 2 is online on a non-cellular medium, 1 is
    // cellular, 0 is disconnected or local, and -1 is unknown.
    reachability->report(2);
    EXPECT_TRUE(delegate->isNetwork);
    EXPECT_TRUE(visibleNotices().isEmpty());

    reachability->report(0);
    EXPECT_FALSE(delegate->isNetwork);
    const auto notices = visibleNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first()->text(),
              RQChangeLanguage::localizedString(QStringLiteral("networknolinkString")));
    EXPECT_NE(notices.first()->text(), QStringLiteral("networknolinkString"))
        << "the text comes from the table";
    // The notice is placed at the lower-left point of the main window's frame, as WindowLevel
    // computes it, offset by (200, 200).
    EXPECT_EQ(notices.first()->frameOrigin(),
              WindowLevel::lowerLeftOf(delegate->window()->frameGeometry()) + QPoint(200, 200));

    reachability->report(2);
    EXPECT_TRUE(delegate->isNetwork);
    EXPECT_EQ(visibleNotices().size(), 1) << "coming back shows nothing and leaves the notice";
    // Each report logs its status, then one line naming the medium or the lack of a network.
    EXPECT_EQ(log.lines,
              (QStringList{"网络状态 2", "wifi", "网络状态 0", "没有连接网络", "网络状态 2", "wifi"}));
}

TEST_F(Environment, UnknownCountsAsNoNetworkAndNoticesStack)
{
    // The monitor is started before SystemLog exists, so lines logged while it starts are not
    // captured.
    delegate->getNetworkState();
    SystemLog log;
    reachability->report(-1);
    EXPECT_FALSE(delegate->isNetwork);
    EXPECT_EQ(log.lines, (QStringList{"网络状态 -1", "网络错误", "没有连接网络"}));
    reachability->report(0);
    EXPECT_EQ(visibleNotices().size(), 2) << "a reachability notice is not replaced by the next";
    reachability->report(1);
    EXPECT_TRUE(delegate->isNetwork);
    // mid(3) skips the three lines of the -1 report checked above.
    EXPECT_EQ(log.lines.mid(3), (QStringList{"网络状态 0", "没有连接网络", "网络状态 1", "手机自带网络"}));

    // The OK button closes one; the delegate forgets it and survives it.
    visibleNotices().first()->sureBtnClick();
    // Runs the pending deleteLater calls so that the closed notice is really destroyed before the
    // count and before the next report reaches the delegate.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(visibleNotices().size(), 1);
    reachability->report(0);
    EXPECT_EQ(visibleNotices().size(), 2);
}

TEST(NetworkInformationReachability, StatusOfWhatTheBackendKnows)
{
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    // Unknown reachability maps to -1, and Disconnected and Local map to 0. Site and Online map to
    // 1 on Cellular and to 2 on any other medium, including Unknown.
    const struct
    {
        R reachability;
        M medium;
        int status;
    } cases[] = {
        {R::Unknown, M::Unknown, -1}, {R::Disconnected, M::Ethernet, 0}, {R::Local, M::WiFi, 0},
        {R::Site, M::Ethernet, 2},    {R::Online, M::WiFi, 2},           {R::Online, M::Ethernet, 2},
        {R::Online, M::Unknown, 2},   {R::Online, M::Cellular, 1},       {R::Site, M::Cellular, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NetworkInformationReachability::statusFor(c.reachability, c.medium), c.status)
            << int(c.reachability) << " " << int(c.medium);
}

TEST(NetworkInformationReachability, ReportsOnceAfterStartWhenABackendExists)
{
    NetworkInformationReachability monitor;
    QSignalSpy spy(&monitor, &Reachability::statusChanged);
    monitor.start();
    // The status must be delivered later through the event loop, never from inside start.
    EXPECT_EQ(spy.count(), 0) << "the first status arrives after start has returned";
    QNetworkInformation* info = QNetworkInformation::instance();
    // Where the machine has no QNetworkInformation backend, the test only checks that nothing is
    // ever reported.
    if (!info) {
        ASSERT_TRUE(waitForQueued());
        EXPECT_EQ(spy.count(), 0) << "without a backend nothing is reported";
        return;
    }
    ASSERT_TRUE(waitUntil([&] { return spy.count() > 0; }));
    // Draining the queued events after the first signal shows that no second report follows it.
    ASSERT_TRUE(waitForQueued());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(),
              NetworkInformationReachability::statusFor(info->reachability(), info->transportMedium()));
    monitor.start();
    ASSERT_TRUE(waitForQueued());
    EXPECT_EQ(spy.count(), 1) << "a second start changes nothing";
}

TEST_F(Environment, TheDeviceListGoesToBothLogs)
{
    AudioDeviceInfo mic;
    mic.id = 3;
    mic.name = QStringLiteral("Rig Microphone");
    mic.inputChannels = 1;
    AudioDeviceInfo speakers;
    // The listing shows 4464 for this id: 70000 − 65536 = 4464, which is its low 16 bits.
    speakers.id = 70000; // shown as a 16-bit number
    speakers.name = QStringLiteral("Speakers");
    speakers.outputChannels = 2;
    AudioDeviceInfo nameless;
    nameless.id = 9;
    audio->list = {mic, speakers, nameless};

    SystemLog log;
    delegate->updateDeviceList();
    // In the expected listing the keys are sorted and only fields that are set appear, so the
    // nameless device shows its id alone. "Rig Microphone" is quoted while Speakers is not.
    const QString list = QStringLiteral(
        "(\n"
        "    {\n        ich = 1;\n        id = 3;\n        name = \"Rig Microphone\";\n    },\n"
        "    {\n        id = 4464;\n        name = Speakers;\n        och = 2;\n    },\n"
        "    {\n        id = 9;\n    }\n"
        ")");
    EXPECT_EQ(log.lines, QStringList{QStringLiteral("-----deviceArray---%1---").arg(list)});
    EXPECT_EQ(logEntries(), QStringList{QStringLiteral("\n 获取到的Mac的设备：%1 \n").arg(list)});
    // The delegate keeps the full 32-bit ids, unlike the listing.
    EXPECT_EQ(delegate->devices, (QList<quint32>{3, 70000, 9}));
}

TEST_F(Environment, NoDevicesAndAnUnreachableAudioSystem)
{
    {
        StderrCapture err;
        SystemLog log;
        delegate->updateDeviceList();
        // An empty list still logs an empty listing and prints a line to stderr.
        EXPECT_EQ(err.text(), QByteArray("No devices\n"));
        EXPECT_EQ(log.lines, QStringList{QStringLiteral("-----deviceArray---(\n)---")});
        EXPECT_TRUE(delegate->devices.isEmpty());
    }
    // A failing audio system prints nothing, logs nothing and leaves the log file as it was.
    audio->fails = true;
    const QStringList before = logEntries();
    StderrCapture err;
    SystemLog log;
    delegate->updateDeviceList();
    EXPECT_TRUE(err.text().isEmpty());
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_EQ(logEntries(), before);
}

TEST_F(Environment, MicrophoneAccessIsRequestedWhenUndecidedOrDenied)
{
    using S = MicrophoneAuthorization::Status;
    // Restricted and Denied each log an extra line of their own. Only NotDetermined and Denied
    // lead to a new access request.
    const struct
    {
        S status;
        int requests;
        QStringList lines;
    } cases[] = {
        {S::NotDetermined, 1, {"getAudioAuthentication"}},
        {S::Restricted, 0, {"getAudioAuthentication", "getAudioAuthentication4444"}},
        {S::Denied, 1, {"getAudioAuthentication", "getAudioAuthentication2222"}},
        {S::Authorized, 0, {"getAudioAuthentication"}},
    };
    for (const auto& c : cases) {
        microphone->current = c.status;
        // Reset for each row because the fake keeps counting across rows.
        microphone->requests = 0;
        SystemLog log;
        delegate->getAudioAuthentication();
        ASSERT_TRUE(waitForQueued()); // the answer to a request
        EXPECT_EQ(microphone->requests, c.requests) << int(c.status);
        EXPECT_EQ(log.lines, c.lines) << int(c.status);
    }
}
