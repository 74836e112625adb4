// The status item and its transient popover, and the notice window's placement.
#include "app/AppDelegate.h"
#include "doubles/FakeStatusItem.h"
#include "platform/Platform.h"
#include "services/support/RQChangeLanguage.h"
#include "support/TestHome.h"
#include "support/Wait.h"
#include "ui/windows/Popover.h"
#include "ui/windows/RQAppAdaptWindowController.h"
#include "ui/windows/RQFoundationListViewController.h"
#include "ui/windows/WindowLevel.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

TEST(Popover, PlacementBelowTheAnchorElseAboveInsideTheScreen)
{
    const QRect screen(0, 0, 1440, 900);
    const QSize size(200, 250);
    struct Case
    {
        QRect anchor;
        QPoint expected;
    } cases[] = {
        {{1300, 0, 24, 24}, {1212, 24}},    // top bar: below the icon
        {{1300, 876, 24, 24}, {1212, 626}}, // bottom panel: above the icon
        {{1430, 0, 10, 10}, {1240, 10}},    // right edge: kept on screen
        {{0, 0, 10, 10}, {0, 10}},          // left edge
    };
    for (const auto& c : cases)
        EXPECT_EQ(Popover::placement(c.anchor, size, screen), c.expected)
            << c.anchor.x() << "," << c.anchor.y();
}

TEST(StatusItem, ClickShowsThePopoverAndAClickOutsideClosesIt)
{
    TestHome home;
    auto platform = Platform::createFake();
    auto* item = static_cast<FakeStatusItem*>(platform->statusItem.get());
    AppDelegate delegate(*platform);
    delegate.applicationDidFinishLaunching();
    EXPECT_TRUE(item->shown);
    EXPECT_FALSE(item->image.isNull()); // "bar_icon"
    ASSERT_NE(delegate.popover(), nullptr);
    EXPECT_NE(qobject_cast<RQFoundationListViewController*>(delegate.popover()->contentWidget()), nullptr);
    EXPECT_FALSE(delegate.popover()->isVisible());

    item->click();
    ASSERT_TRUE(waitUntil([&] { return delegate.popover()->isVisible(); }));
    EXPECT_EQ(delegate.popover()->y(), item->rect.bottom() + 1);

    // A press anywhere else closes it.
    QWidget elsewhere;
    elsewhere.setGeometry(100, 400, 200, 200);
    elsewhere.show();
    QTest::mouseClick(elsewhere.windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_TRUE(waitUntil([&] { return !delegate.popover()->isVisible(); }));

    item->click();
    EXPECT_TRUE(waitUntil([&] { return delegate.popover()->isVisible(); }));
    delegate.popover()->close();
}

TEST(NoticeWindow, StandsTwoHundredPointsFromItsOpener)
{
    TestHome home;
    QWidget opener;
    opener.resize(400, 300);
    opener.show();
    // Lower-left corner at (300, 400) in bottom-left coordinates.
    opener.move(WindowLevel::topLeftForLowerLeft(QPoint(300, 400), opener.frameGeometry().height()));
    ASSERT_EQ(WindowLevel::lowerLeftOf(opener.frameGeometry()), QPoint(300, 400));

    RQChangeLanguage::setUserLanguage(QStringLiteral("zh-Hans"));
    QPointer<RQAppAdaptWindowController> notice = RQAppAdaptWindowController::openNotice(
        RQChangeLanguage::localizedString(QStringLiteral("networksoundnolinkString")), &opener);
    QDir().mkpath(QStringLiteral(VEXO_BINARY_DIR "/screenshots"));
    notice->grab().save(QStringLiteral(VEXO_BINARY_DIR "/screenshots/notice-zh-Hans.png"));
    EXPECT_EQ(notice->frameOrigin(), QPoint(500, 600));
    EXPECT_EQ(notice->text(), QStringLiteral("当前没有网络连接，语音功能需要联网，请检查网络后重试。"));
    EXPECT_TRUE(notice->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(notice->windowFlags() & Qt::WindowStaysOnTopHint);

    QPointer<RQAppAdaptWindowController> second =
        RQAppAdaptWindowController::openNotice(QStringLiteral("x"), nullptr);
    EXPECT_EQ(second->frameOrigin(), QPoint(200, 200));
    EXPECT_TRUE(notice->isVisible()); // several notices may be shown at once

    // OK closes the notice, which then goes away by itself.
    auto* ok = notice->findChild<QPushButton*>(QStringLiteral("closeBtn"));
    ASSERT_NE(ok, nullptr);
    ok->click();
    EXPECT_TRUE(waitUntil([&] { return notice.isNull(); }));
    EXPECT_TRUE(second->isVisible());
    second->close();
}
