// The start-up version check against an HTTPS stand-in of the version lookup, and the
// rules by which an announced version is an update.
#include "app/AppDelegate.h"
#include "platform/Platform.h"
#include "platform/foundation/UserDefaults.h"
#include "services/support/RQAppVersion.h"
#include "support/StandInHttpsServer.h"
#include "support/SystemLogRecorder.h"
#include "support/TestHome.h"
#include "support/TestServiceSettings.h"
#include "support/VersionLookupStandIn.h"
#include "support/Wait.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

const QString kFirstCheck = QStringLiteral("rq_checkFirstVersionTime");

StandInHttpsServer::Reply answer(const QByteArray& body, int status = 200)
{
    return StandInHttpsServer::Reply(StandInHttpsServer::Action::Answer, status, "application/json", body);
}

// Wraps a version in the lookup's reply shape (code 0, data holding ver and a fixed url); the
// version text is spliced in unescaped, so callers pass plain version strings.
QByteArray offer(const char* version)
{
    return QByteArray(R"({"code":0,"data":{"ver":")") + version +
           R"(","url":"https://dl.example.test/vexo-mouse.tar.gz"}})";
}

// Counts only visible top-level version windows, so a size of 1 means exactly one window is
// showing; hidden ones and ones already deleted are left out.
QList<RQVexoVersionWindowController*> versionWindows()
{
    QList<RQVexoVersionWindowController*> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* v = qobject_cast<RQVexoVersionWindowController*>(w); v && v->isVisible())
            windows << v;
    }
    return windows;
}

class VersionCheck : public ::testing::Test
{
protected:
    // The running version is set before the delegate exists, so every comparison in a test is made
    // against 1.9 unless a case changes it. The server must start before its host setting is
    // written into the service settings under product/version_host.
    void SetUp() override
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("1.9"));
        ASSERT_TRUE(server.start());
        TestServiceSettings::write({{QStringLiteral("product/version_host"), server.hostSetting()}});
        platform = Platform::createFake();
        delegate = std::make_unique<AppDelegate>(*platform);
        // The key is stored after the delegate is built, so every test starts with it present: a
        // newer version must remove it and a refused answer must leave it.
        UserDefaults::standardUserDefaults().setObject(QStringLiteral("2026-12-01"), kFirstCheck);
    }
    // The delegate goes first, then pending DeferredDelete events are flushed so windows closed
    // with deleteLater are gone before the next test. Any request the server could not match is
    // reported, one per line.
    void TearDown() override
    {
        delegate.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::setApplicationVersion(QString());
        EXPECT_TRUE(server.violations().isEmpty()) << server.violations().join(u'\n').toStdString();
    }

    // Members are built in declaration order and destroyed in reverse, so the delegate goes before
    // the server it talks to and the home it writes into.
    TestHome home;
    // Records the vexo.app log lines; NoUpdateOpensNothing counts its "version --" lines to know
    // that each answer has been read.
    SystemLogRecorder log{{QStringLiteral("vexo.app")}};
    StandInHttpsServer server;
    std::unique_ptr<Platform> platform;
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace

TEST_F(VersionCheck, ANewerVersionOpensTheVersionWindow)
{
    // Two lookups are scripted: the delegate's own check and then the lookup the opened window
    // makes for itself. Both announce 2.0 against the running 1.9.
    server.expect(VersionLookupStandIn::expectation(), answer(offer("2.0")));
    server.expect(VersionLookupStandIn::expectation(), answer(offer("2.0"))); // the window's own lookup
    delegate->checkVersion();
    ASSERT_TRUE(waitUntil([&] { return delegate->versionWindow() != nullptr; }));
    RQVexoVersionWindowController* window = delegate->versionWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    // Opening the window removes the first-check key.
    EXPECT_FALSE(UserDefaults::standardUserDefaults().objectForKey(kFirstCheck).isValid());
    // The update button stays hidden until the window's own lookup has answered.
    ASSERT_TRUE(waitUntil([&] { return !window->updateBtn()->isHidden(); }))
        << "the window looks the version up itself and offers it";
    // Exactly the two scripted lookups, no more.
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_EQ(versionWindows().size(), 1);
}

TEST_F(VersionCheck, NoUpdateOpensNothing)
{
    // Each case pairs a running version with one reply that must not count as an update. "1.10"
    // against "1.9" shows that versions compare as numbers, not as text. The rest are a failing
    // status and replies malformed at some level.
    const struct
    {
        const char* what;
        const char* running;
        int status;
        QByteArray body;
    } cases[] = {
        {"the same version", "1.9", 200, offer("1.9")},
        {"the same version with a zero", "1.9", 200, offer("1.9.0")},
        {"an older version", "1.9", 200, offer("1.8.12")},
        {"older, though later as text", "1.10", 200, offer("1.9")},
        {"status 500", "1.9", 500, offer("2.0")},
        {"an array", "1.9", 200, "[]"},
        {"data null", "1.9", 200, R"({"data":null})"},
        {"data a text", "1.9", 200, R"({"data":"2.0"})"},
        {"ver a number", "1.9", 200, R"({"data":{"ver":2}})"},
        {"ver empty", "1.9", 200, R"({"data":{"ver":"","url":"https://dl.example.test/x"}})"},
        {"no url", "1.9", 200, R"({"data":{"ver":"2.0"}})"},
        {"url not a text", "1.9", 200, R"({"data":{"ver":"2.0","url":["https://dl.example.test/x"]}})"},
        {"ver not a version", "1.9", 200, R"({"data":{"ver":"latest","url":"https://dl.example.test/x"}})"},
        {"no JSON", "1.9", 200, "<html></html>"},
    };
    // The server's request list grows across cases, so case k waits for k requests in all, and the
    // log count is compared with the same running total.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sets its own running version before the check reads it.
        QCoreApplication::setApplicationVersion(QString::fromLatin1(c.running));
        server.expect(VersionLookupStandIn::expectation(), answer(c.body, c.status));
        delegate->checkVersion();
        ASSERT_TRUE(waitUntil([&] { return server.requests().size() == n + 1; }));
        ++n;
        // The delegate has read the answer ("version --...") and run what that queued.
        ASSERT_TRUE(waitUntil([&] { return log.count(QStringLiteral("vexo.app: version --")) == n; }));
        // Lets whatever the answer queued run, so an absent window is not merely one that has yet
        // to open.
        ASSERT_TRUE(waitForQueued());
        EXPECT_EQ(delegate->versionWindow(), nullptr);
        EXPECT_TRUE(versionWindows().isEmpty());
        // A refused answer leaves the first-check key in place.
        EXPECT_TRUE(UserDefaults::standardUserDefaults().objectForKey(kFirstCheck).isValid());
    }
}

TEST_F(VersionCheck, ALaterAnnouncementReplacesTheOpenWindow)
{
    // Four lookups in order: the first check and its window's own lookup announce 2.0, the second
    // check and the new window's lookup announce 2.1.
    server.expect(VersionLookupStandIn::expectation(), answer(offer("2.0")));
    server.expect(VersionLookupStandIn::expectation(), answer(offer("2.0")));
    server.expect(VersionLookupStandIn::expectation(), answer(offer("2.1")));
    server.expect(VersionLookupStandIn::expectation(), answer(offer("2.1")));
    delegate->checkVersion();
    // Waits for the first window and for both of the first round's requests.
    ASSERT_TRUE(waitUntil([&] { return delegate->versionWindow() && server.requests().size() == 2; }));
    QPointer<RQVexoVersionWindowController> first = delegate->versionWindow();
    ASSERT_TRUE(waitUntil([&] { return first && !first->updateBtn()->isHidden(); }));

    delegate->checkVersion();
    ASSERT_TRUE(
        waitUntil([&] { return delegate->versionWindow() != first && server.requests().size() == 4; }));
    // The replaced window is closed through deferred deletion, so its QPointer clears only after
    // posted DeferredDelete events are processed.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the earlier window is closed";
    ASSERT_TRUE(waitUntil([&] { return !delegate->versionWindow()->updateBtn()->isHidden(); }));
    // The replacing window shows the later version, 2.1.
    EXPECT_EQ(delegate->versionWindow()->versionTF()->text(), QStringLiteral("2.1"));
    EXPECT_EQ(versionWindows().size(), 1);
}

TEST(AppVersion, NewerComparesNumbers)
{
    const struct
    {
        const char* server;
        const char* running;
        bool newer;
    } cases[] = {
        {"1.3", "1.2", true},       {"1.2", "1.2", false},
        {"1.2.0", "1.2", false},    {"1.2", "1.2.0", false},
        {"1.2.1", "1.2.0", true},   {"1.10", "1.9", true},
        {"1.9", "1.10", false},     {"2.0", "1.9", true},
        {"1.8.12", "1.9", false},   {"01.02", "1.2", false},
        {"1.2.0.1", "1.2", true},   {"99999999999999999999.0", "99999999999999999998.9", true},
        {" 2.0 ", "1.0", true},     {"", "1.0", false},
        {"2.0-beta", "1.0", false}, {"v2", "1.0", false},
        {"2..0", "1.0", false},     {"2.0.", "1.0", false},
        {"-2", "1.0", false},       {"2.0", "", false},
    };
    // Trailing zero parts count as equal ("1.2.0" against "1.2" is false both ways), leading zeros
    // do not matter ("01.02" equals 1.2), and a further non-zero part is newer. Twenty-digit parts
    // still compare. Surrounding blanks are allowed. An empty text, a suffix, a "v" prefix, empty
    // parts, a minus sign or an empty running version never count as newer.
    for (const auto& c : cases)
        EXPECT_EQ(RQAppVersion::isNewer(QString::fromLatin1(c.server), QString::fromLatin1(c.running)),
                  c.newer)
            << c.server << " vs " << c.running;
}

TEST(AppVersion, UpdateDataChecksEveryLevel)
{
    // toVariant turns parsed objects into QVariantMap values; the third case wraps a QJsonObject
    // directly, so both forms must be accepted.
    const auto parsed = [](const char* json) { return QJsonDocument::fromJson(json).toVariant(); };
    const struct
    {
        QVariant reply;
        bool accepted;
    } cases[] = {
        {parsed(R"({"data":{"ver":"2.0","url":"https://h/x"}})"), true},
        {parsed(R"({"data":{"ver":"2.0","url":""}})"), true},
        {QVariant(QJsonObject{{"data", QJsonObject{{"ver", "2.0"}, {"url", "https://h/x"}}}}), true},
        {parsed(R"([{"data":{"ver":"2.0","url":"https://h/x"}}])"), false},
        {parsed(R"({"data":[{"ver":"2.0","url":"https://h/x"}]})"), false},
        {parsed(R"({"data":{"ver":null,"url":"https://h/x"}})"), false},
        {parsed(R"({"data":{"ver":2.0,"url":"https://h/x"}})"), false},
        {parsed(R"({"data":{"ver":"2.0","url":null}})"), false},
        {parsed(R"({"data":{"ver":"2.0","url":7}})"), false},
        {parsed(R"({"info":{"ver":"2.0","url":"https://h/x"}})"), false},
        {QVariant(QStringLiteral("请求失败")), false},
        {QVariant(), false},
    };
    // The index names the failing case, since the replies have no readable label.
    int i = 0;
    for (const auto& c : cases)
        EXPECT_EQ(RQAppVersion::updateData(c.reply).has_value(), c.accepted) << "case " << i++;
}
