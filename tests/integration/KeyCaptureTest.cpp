// The feature keys captured on a real X server: grabbed keys reach no other client,
// every other key does, and each press and release is posted once.
#include "app/AppDelegate.h"
#include "platform/Platform.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11KeyTap.h"
#include "services/support/RQChangeLanguage.h"
#include "support/TestHome.h"
#include "support/Wait.h"
#include "support/X11KeyRecorder.h"
#include "support/XTestDriver.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Counts the notice windows shown while it lives.
class NoticeCounter : public QObject
{
public:
    NoticeCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~NoticeCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<RQAppAdaptWindowController*>(watched))
            ++shown;
        return false;
    }
};

class KeyCapture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform = Platform::createFake();
        platform->keyTap = std::make_unique<X11KeyTap>();
        delegate = std::make_unique<AppDelegate>(*platform);
        NotificationCenter::defaultCenter().addObserver(
            &observer, QStringLiteral("KeyNSNotificationCenter"),
            [this](const Notification& n) { posted << n.userInfo; });
        delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(waitUntil([&] { return platform->keyTap->isInstalled(); }));
        ASSERT_TRUE(recorder.isValid());
        recorder.focus();
    }

    void TearDown() override
    {
        NotificationCenter::defaultCenter().removeObserver(&observer);
        delegate.reset();
    }

    void tap(quint8 keycode)
    {
        driver.tap(keycode);
        driver.sync();
    }
    // Taps "a" and waits until the focused window has it: every key event sent before
    // has then reached the recorder too, if it was going to.
    void settleRecorder()
    {
        const int before = recorder.releases(38);
        tap(38);
        ASSERT_TRUE(waitUntil([&] { return recorder.releases(38) > before; }));
    }
    // Taps F18 and waits until the tap has posted its release: every feature key event
    // sent before has then been posted, if it was going to be.
    void settleTap()
    {
        tap(196);
        ASSERT_TRUE(waitUntil([&] { return !posted.isEmpty() && posted.last() == event("11", "79"); }));
    }

    static QVariantMap event(const char* type, const char* keycode)
    {
        return {{QStringLiteral("type"), QString::fromLatin1(type)},
                {QStringLiteral("keycode"), QString::fromLatin1(keycode)}};
    }

    TestHome home;
    QObject observer;
    std::unique_ptr<Platform> platform;
    std::unique_ptr<AppDelegate> delegate;
    QList<QVariantMap> posted;
    XTestDriver driver;
    X11KeyRecorder recorder;
};

TEST_F(KeyCapture, FeatureKeysAreConsumedAndPostedOnce)
{
    tap(197);
    tap(198);
    ASSERT_NO_FATAL_FAILURE(settleTap());
    ASSERT_NO_FATAL_FAILURE(settleRecorder());
    EXPECT_EQ(posted, (QList<QVariantMap>{event("10", "80"), event("11", "80"), event("10", "90"),
                                          event("11", "90"), event("10", "79"), event("11", "79")}));
    for (quint8 key : {196, 197, 198})
        EXPECT_EQ(recorder.presses(key) + recorder.releases(key), 0) << int(key);
}

TEST_F(KeyCapture, OtherKeysReachTheFocusedWindow)
{
    tap(195);
    tap(199);
    tap(38); // "a"
    ASSERT_TRUE(waitUntil([&] { return recorder.releases(38) == 1; }));
    EXPECT_EQ(recorder.presses(195), 1);
    EXPECT_EQ(recorder.releases(195), 1);
    EXPECT_EQ(recorder.presses(199), 1);
    EXPECT_EQ(recorder.releases(199), 1);
    EXPECT_TRUE(posted.isEmpty());
}

TEST_F(KeyCapture, HeldKeyRepeatsKeyDownsAndReleasesOnce)
{
    driver.press(197);
    driver.sync();
    // Held until the server's key repeat has sent a few more key-downs.
    ASSERT_TRUE(waitUntil([&] { return posted.count(event("10", "80")) >= 3; }));
    driver.release(197);
    driver.sync();
    ASSERT_NO_FATAL_FAILURE(settleTap());
    ASSERT_NO_FATAL_FAILURE(settleRecorder());
    ASSERT_GE(posted.size(), 2);
    posted.removeLast(); // the two events of settleTap()
    posted.removeLast();
    int downs = 0, ups = 0;
    for (const auto& p : posted) {
        EXPECT_EQ(p.value(QStringLiteral("keycode")), QStringLiteral("80"));
        (p.value(QStringLiteral("type")) == QStringLiteral("10") ? downs : ups)++;
    }
    EXPECT_GE(downs, 3);
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(posted.last(), event("11", "80"));
    EXPECT_EQ(recorder.presses(197), 0);
}

TEST_F(KeyCapture, ReinstallingLeavesOneGrab)
{
    for (int i = 0; i < 10; ++i)
        delegate->checkKeyCode();
    ASSERT_TRUE(platform->keyTap->isInstalled());
    tap(197);
    ASSERT_NO_FATAL_FAILURE(settleTap());
    EXPECT_EQ(posted, (QList<QVariantMap>{event("10", "80"), event("11", "80"), event("10", "79"),
                                          event("11", "79")}));
}

TEST_F(KeyCapture, WithoutNetworkAKeyShowsOneNoticeAndPostsNothing)
{
    // Every feature key event opens the notice anew; counting them tells when all four
    // events of the two taps have been handled.
    NoticeCounter notices;
    delegate->isNetwork = false;
    tap(197);
    tap(197);
    ASSERT_TRUE(waitUntil([&] { return notices.shown >= 4; }));
    ASSERT_NE(delegate->appAdaptWindow(), nullptr);
    EXPECT_TRUE(posted.isEmpty());
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<RQAppAdaptWindowController*>(w) && w->isVisible())
            ++shown;
    }
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(delegate->appAdaptWindow()->text(),
              RQChangeLanguage::localizedString(QStringLiteral("networksoundnolinkString")));
    EXPECT_NE(delegate->appAdaptWindow()->text(), QStringLiteral("networksoundnolinkString"));
}

TEST(KeyCaptureGrab, ARefusedGrabIsAFailedInstallation)
{
    // Another client holds the grab of F19 already.
    X11Connection other;
    ASSERT_TRUE(other.isValid());
    auto cookie = xcb_grab_key_checked(other.get(), 1, other.root(), XCB_MOD_MASK_ANY, 197,
                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    ASSERT_EQ(xcb_request_check(other.get(), cookie), nullptr);

    X11KeyTap tap;
    EXPECT_TRUE(tap.isTrusted());
    EXPECT_FALSE(tap.install());
    EXPECT_FALSE(tap.isInstalled());

    // Once the other client lets go, installation works and holds every feature key.
    xcb_ungrab_key(other.get(), 197, other.root(), XCB_MOD_MASK_ANY);
    std::free(xcb_get_input_focus_reply(other.get(), xcb_get_input_focus(other.get()), nullptr));
    EXPECT_TRUE(tap.install());
    EXPECT_EQ(tap.featureKeyCode(196), 79);
    EXPECT_EQ(tap.featureKeyCode(197), 80);
    EXPECT_EQ(tap.featureKeyCode(198), 90);
    EXPECT_EQ(tap.featureKeyCode(195), 0);
}

} // namespace
