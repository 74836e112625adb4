// The settings that steer the start-up: power-up with the login item, automatic update
// with the version check.
#include "app/AppDelegate.h"
#include "doubles/FakeLoginItem.h"
#include "platform/Platform.h"
#include "platform/foundation/UserDefaults.h"
#include "support/StandInHttpsServer.h"
#include "support/TestHome.h"
#include "support/TestServiceSettings.h"
#include "support/Wait.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// Writes the bool under the key when a value is given; with std::nullopt it removes the key, so a
// case can test an absent switch apart from one set to false.
void setSwitch(const char* key, std::optional<bool> value)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    if (value)
        defaults.setBool(*value, QString::fromLatin1(key));
    else
        defaults.removeObjectForKey(QString::fromLatin1(key));
}

} // namespace

TEST(StartupSwitches, TheLoginItemNeedsBothSwitches)
{
    // Only the first row, where both switches are set to true, expects a registration; a false or
    // absent value in either switch, such as {true, nullopt}, must leave the login item untouched.
    const struct
    {
        std::optional<bool> loSwitch;
        std::optional<bool> powerUp;
        bool registered;
    } cases[] = {{true, true, true},
                 {true, false, false},
                 {false, true, false},
                 {true, std::nullopt, false},
                 {std::nullopt, true, false}};
    for (const auto& c : cases) {
        TestHome home;
        // A later start: the first-run defaults are already there.
        UserDefaults::standardUserDefaults().setObject(QStringLiteral("第一次已经初始化"),
                                                       QStringLiteral("k_firstUse"));
        setSwitch("loSwitchOn", c.loSwitch);
        setSwitch("k_appListSwitchOn", c.powerUp);
        auto platform = Platform::createFake();
        // The cast holds only because createFake supplies a FakeLoginItem; the platform keeps
        // ownership, so the pointer is valid only while platform lives.
        auto* login = static_cast<FakeLoginItem*>(platform->loginItem.get());
        {
            AppDelegate delegate(*platform);
            delegate.applicationDidFinishLaunching();
            // On failure the message prints each switch as 1 or 0, or -1 when absent, which names
            // the failing row.
            EXPECT_EQ(login->calls,
                      c.registered ? QStringList{QStringLiteral("com.vexo.kx.helper=on")} : QStringList())
                << (c.loSwitch ? int(*c.loSwitch) : -1) << " " << (c.powerUp ? int(*c.powerUp) : -1);
        }
        // Runs the deleteLater deletions queued during the start-up now, before this case's
        // platform and home go out of scope.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(StartupSwitches, AutomaticUpdateOffSkipsTheVersionCheck)
{
    // The off case runs first, then the on case.
    for (const std::optional<bool> update : {std::optional<bool>(false), std::optional<bool>(true)}) {
        TestHome home;
        StandInHttpsServer server;
        ASSERT_TRUE(server.start());
        // Points the version host at the local server, so any version look-up lands there and is
        // recorded.
        TestServiceSettings::write({{QStringLiteral("product/version_host"), server.hostSetting()}});
        StandInHttpsServer::Expectation e;
        e.method = "POST";
        e.target = "/api/admin/product/Product/get_product_update?fr_id=7";
        // Only the on case registers a reply; in the off case the server expects nothing, and the
        // check is that its request list stays empty.
        if (*update)
            server.expect(e,
                          StandInHttpsServer::Reply(StandInHttpsServer::Action::Answer, 200,
                                                    "application/json", R"({"code":0,"data":{"ver":""}})"));
        UserDefaults::standardUserDefaults().setObject(QStringLiteral("第一次已经初始化"),
                                                       QStringLiteral("k_firstUse"));
        setSwitch("updateSwitchOn", update);
        auto platform = Platform::createFake();
        {
            AppDelegate delegate(*platform);
            delegate.applicationDidFinishLaunching();
            if (*update) {
                // Polls for up to 15000 ms until exactly one request has reached the server.
                EXPECT_TRUE(waitUntil([&] { return server.requests().size() == 1; }, 15000));
            } else {
                // The look-up would be sent at once; none comes.
                spinFor(1500);
                // Spinning for 1500 ms lets any request that was sent reach the server before the
                // list is checked.
                EXPECT_TRUE(server.requests().isEmpty());
            }
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
