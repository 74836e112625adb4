// The feature-key filter and the installation of the tap, on a scripted tap.
#include "app/AppDelegate.h"
#include "app/RQFeatureKeyEvent.h"
#include "doubles/FakeKeyTap.h"
#include "platform/Platform.h"
#include "platform/foundation/FoundationText.h"
#include "platform/foundation/NotificationCenter.h"
#include "services/support/RQChangeLanguage.h"
#include "support/MainQueueDrain.h"
#include "support/TestHome.h"
#include "ui/windows/WindowLevel.h"

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// Sets up a fake platform with a scripted key tap, the delegate on that platform, and an observer.
// The observer records the userInfo of each "KeyNSNotificationCenter" notification, which is how
// consumed feature keys reach the application.
class KeyFilter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform = Platform::createFake();
        tap = static_cast<FakeKeyTap*>(platform->keyTap.get());
        delegate = std::make_unique<AppDelegate>(*platform);
        NotificationCenter::defaultCenter().addObserver(
            &observer, QStringLiteral("KeyNSNotificationCenter"),
            [this](const Notification& n) { posted << n.userInfo; });
    }
    // The observer's handler captures this, so it is removed before the fixture's members are
    // destroyed.
    void TearDown() override
    {
        NotificationCenter::defaultCenter().removeObserver(&observer);
        delegate.reset();
    }
    // The first trust check marks that the activation task has run. The drain then runs whatever
    // that task queued.
    void launch()
    {
        delegate->applicationDidFinishLaunching();
        // The activation task runs after the start-up, all of it at once.
        ASSERT_TRUE(waitUntil([&] { return tap->trustChecks > 0; }, 20000));
        settle();
    }
    // Lets the work queued by the delegate run.
    void settle() { ASSERT_TRUE(drainMainQueue(*platform->mainQueue)); }
    // Counts the visible top-level RQAppAdaptWindowController windows. These are the notices, and
    // the tests expect one at a time.
    static int visibleNotices()
    {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += (qobject_cast<RQAppAdaptWindowController*>(w) && w->isVisible()) ? 1 : 0;
        return n;
    }

    TestHome home;
    QObject observer;
    std::unique_ptr<Platform> platform;
    FakeKeyTap* tap = nullptr;
    std::unique_ptr<AppDelegate> delegate;
    QList<QVariantMap> posted;
};

TEST_F(KeyFilter, OnlyTheThreeFeatureKeysAreConsumed)
{
    launch();
    ASSERT_TRUE(tap->isInstalled());
    // Of the events tried, codes 79, 80 and 90 with type 10 or 11 are consumed. Neighbouring
    // codes, other types and 65535 pass through and post nothing.
    struct Case
    {
        quint16 code;
        quint32 type;
        bool consumed;
    } cases[] = {
        {79, 10, true},  {79, 11, true},  {80, 10, true},  {80, 11, true},
        {90, 10, true},  {90, 11, true},  {78, 10, false}, {81, 10, false},
        {85, 11, false}, {89, 10, false}, {91, 10, false}, {0, 10, false},
        {80, 12, false}, {80, 14, false}, {79, 0, false},  {65535, 10, false},
    };
    for (const auto& c : cases) {
        posted.clear();
        // send returns whether the filter consumed the event.
        EXPECT_EQ(tap->send(c.code, c.type), c.consumed) << c.code << " " << c.type;
        if (c.consumed) {
            // The posted userInfo carries type and keycode as decimal text, not as numbers.
            const QVariantMap expected{{QStringLiteral("type"), QString::number(c.type)},
                                       {QStringLiteral("keycode"), QString::number(c.code)}};
            EXPECT_EQ(posted, QList<QVariantMap>{expected}) << c.code;
        } else {
            EXPECT_TRUE(posted.isEmpty()) << c.code;
        }
    }
}

TEST_F(KeyFilter, AFeatureKeyForgetsTheDrag)
{
    launch();
    // A stored drag survives code 81, which is not a feature key, and is cleared by 80, which is.
    delegate->dragEvent = MouseEvent{QPointF(10, 10)};
    tap->press(81);
    EXPECT_TRUE(delegate->dragEvent.has_value());
    tap->press(80);
    EXPECT_FALSE(delegate->dragEvent.has_value());
}

TEST_F(KeyFilter, WithoutTrustOneNoticePerActivation)
{
    // Trust is refused before launch, because the activation task checks it.
    tap->trusted = false;
    launch();
    EXPECT_FALSE(tap->isInstalled());
    EXPECT_EQ(visibleNotices(), 1);
    // Every USB scan that finds the mouse asks again: no new notice.
    for (int i = 0; i < 5; ++i)
        delegate->checkKeyCode();
    // Each of the five further checks asks for trust again, giving at least six checks in all.
    // None of them installs a tap or adds a notice.
    settle();
    EXPECT_EQ(visibleNotices(), 1);
    EXPECT_EQ(tap->installCount, 0);
    EXPECT_GE(tap->trustChecks, 6);

    // The next activation may say it once more, replacing the first notice.
    const int checks = tap->trustChecks;
    // The count taken before activation lets the wait tell the new trust check apart from the
    // earlier ones.
    delegate->applicationDidBecomeActive();
    ASSERT_TRUE(waitUntil([&] { return tap->trustChecks > checks; }, 15000));
    settle();
    EXPECT_EQ(visibleNotices(), 1);
    // With no tap installed, no key reaches the notification centre.
    EXPECT_TRUE(posted.isEmpty());
}

TEST_F(KeyFilter, FailedCreationLeavesNoTapAndSaysSo)
{
    tap->creationFails = true;
    launch();
    // Installation is tried once and fails, leaving no tap and a single notice.
    EXPECT_EQ(tap->installCount, 1);
    EXPECT_FALSE(tap->isInstalled());
    EXPECT_EQ(visibleNotices(), 1);
}

TEST_F(KeyFilter, KeysHeldElsewhereAreNamedOnceAndTheOthersWork)
{
    // held lists the keys the fake reports as taken elsewhere. shortcuts lists the desktop
    // shortcut names that hold them.
    tap->held = {QStringLiteral("Ctrl+F19"), QStringLiteral("F20")};
    tap->shortcuts = {QStringLiteral("Ctrl+F19"), QStringLiteral("XF86AudioMicMute")};
    launch();
    ASSERT_TRUE(tap->isInstalled());
    // Builds the expected notice from the localized template, with the list of keys and the list
    // of shortcuts as its two arguments.
    auto heldText = [](const QString& keys, const QString& shortcuts) {
        return FoundationText::format(
            RQChangeLanguage::localizedString(QStringLiteral("keycapture_key_heldString")),
            {keys, shortcuts});
    };
    // The notice names the keys, and the desktop's shortcuts to change as desktops name them.
    const QString micMute =
        RQChangeLanguage::localizedString(QStringLiteral("keycapture_keysym_XF86AudioMicMuteString"));
    // Had the localized string been missing, its key would come back. The comparisons below would
    // then pass without a translation.
    ASSERT_NE(micMute, QStringLiteral("keycapture_keysym_XF86AudioMicMuteString"));
    ASSERT_NE(delegate->keyCaptureNotice(), nullptr);
    // Keys are joined with ", ". A shortcut named by a keysym appears as its localized name with
    // the keysym in parentheses, while Ctrl+F19 appears unchanged.
    EXPECT_EQ(delegate->keyCaptureNotice()->text(),
              heldText(QStringLiteral("Ctrl+F19, F20"),
                       QStringLiteral("Ctrl+F19, %1 (XF86AudioMicMute)").arg(micMute)));
    EXPECT_TRUE(delegate->keyCaptureNotice()->text().contains(micMute));
    // An unlocalized template would equal its key, so this confirms the template exists.
    EXPECT_NE(heldText(QString(), QString()), QStringLiteral("keycapture_key_heldString"));
    EXPECT_EQ(visibleNotices(), 1);

    // Every USB scan that finds the mouse installs again: no new notice.
    const QPointer<RQAppAdaptWindowController> first = delegate->keyCaptureNotice();
    // Repeated checks keep the same notice object. The QPointer would read null had that notice
    // been deleted.
    for (int i = 0; i < 5; ++i)
        delegate->checkKeyCode();
    EXPECT_EQ(delegate->keyCaptureNotice(), first.data());
    EXPECT_EQ(visibleNotices(), 1);

    // Other keys held: the notice says so instead. A key without a symbol of its own is
    // the shortcut's key.
    tap->held = {QStringLiteral("F19")};
    tap->shortcuts = {QStringLiteral("F19")};
    // The new held set rewrites the text of the one notice instead of opening a second.
    delegate->checkKeyCode();
    EXPECT_EQ(visibleNotices(), 1);
    EXPECT_EQ(delegate->keyCaptureNotice()->text(), heldText(QStringLiteral("F19"), QStringLiteral("F19")));

    // The keys captured are posted.
    EXPECT_TRUE(tap->press(79));
    // A key outside the held set is still captured and reaches the observer.
    EXPECT_EQ(posted.size(), 1);
}

TEST_F(KeyFilter, NoKeyCapturedBecauseAllAreHeldNamesThemNotTheSession)
{
    // Creation fails and all three keys are held. The notice lists the keys rather than showing
    // the generic session message.
    tap->creationFails = true;
    tap->held = {QStringLiteral("F18"), QStringLiteral("F19"), QStringLiteral("F20")};
    launch();
    ASSERT_NE(delegate->keyCaptureNotice(), nullptr);
    EXPECT_TRUE(delegate->keyCaptureNotice()->text().contains(QStringLiteral("F18, F19, F20")));
    EXPECT_NE(delegate->keyCaptureNotice()->text(),
              RQChangeLanguage::localizedString(QStringLiteral("keycapture_x11_requiredString")));
    EXPECT_EQ(visibleNotices(), 1);
}

TEST_F(KeyFilter, NoNetworkNoticeReplacesTheOneBefore)
{
    launch();
    // With isNetwork false, a feature key shows a notice instead of posting. Three
    // press-and-release pairs still leave one notice.
    delegate->isNetwork = false;
    const QRect mainFrame = delegate->window()->frameGeometry();
    for (int i = 0; i < 3; ++i) {
        tap->press(90);
        tap->release(90);
    }
    settle();
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_EQ(visibleNotices(), 1);
    ASSERT_NE(delegate->appAdaptWindow(), nullptr);
    // The notice is placed (200, 200) from the point that WindowLevel::lowerLeftOf gives for the
    // main window's frame.
    const QPoint expected = WindowLevel::lowerLeftOf(mainFrame) + QPoint(200, 200);
    EXPECT_EQ(delegate->appAdaptWindow()->frameOrigin(), expected);

    // Back on the network, keys are posted again.
    delegate->isNetwork = true;
    tap->press(90);
    EXPECT_EQ(posted.size(), 1);
}

TEST(FeatureKeyEvent, UserInfoHoldsTheTypeAndKeyCodeAsDecimalTexts)
{
    // Code 79 with type 10 is a key down of the voice-translation key. Code 90 with type 11 is a
    // key up of the assistant key, which is not the dictation key.
    const RQFeatureKeyEvent down = RQFeatureKeyEvent::withKeyCode(79, 10);
    EXPECT_EQ(down.toUserInfo(), (QVariantMap{{QStringLiteral("type"), QStringLiteral("10")},
                                              {QStringLiteral("keycode"), QStringLiteral("79")}}));
    EXPECT_TRUE(down.isKeyDown() && down.isVoiceTranslationKey());
    const RQFeatureKeyEvent up =
        RQFeatureKeyEvent::fromUserInfo(RQFeatureKeyEvent::withKeyCode(90, 11).toUserInfo());
    EXPECT_EQ(up.type, QStringLiteral("11"));
    EXPECT_EQ(up.keycode, QStringLiteral("90"));
    EXPECT_TRUE(up.isKeyUp() && up.isAssistantKey() && !up.isDictationKey());
    // Entries that are missing stay null, so they equal nothing.
    const RQFeatureKeyEvent empty = RQFeatureKeyEvent::fromUserInfo({});
    EXPECT_TRUE(empty.type.isNull());
    EXPECT_TRUE(empty.keycode.isNull());
    EXPECT_FALSE(empty.isKeyDown() || empty.isKeyUp());
}

} // namespace
