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
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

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

namespace {

// The start-up of the application delegate on the fake platform, with its status item.
class AppStatusItem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        item = static_cast<FakeStatusItem*>(platform->statusItem.get());
        delegate = std::make_unique<AppDelegate>(*platform);
        delegate->applicationDidFinishLaunching();
    }

    TestHome home;
    std::unique_ptr<Platform> platform = Platform::createFake();
    FakeStatusItem* item = nullptr;
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace

TEST_F(AppStatusItem, ClickShowsThePopoverAndAClickOutsideClosesIt)
{
    EXPECT_TRUE(item->shown);
    EXPECT_FALSE(item->image.isNull()); // "bar_icon"
    ASSERT_NE(delegate->popover(), nullptr);
    EXPECT_NE(qobject_cast<RQFoundationListViewController*>(delegate->popover()->contentWidget()), nullptr);
    EXPECT_FALSE(delegate->popover()->isVisible());

    item->click();
    ASSERT_TRUE(waitUntil([&] { return delegate->popover()->isVisible(); }));
    EXPECT_EQ(delegate->popover()->y(), item->rect.bottom() + 1);

    // A press anywhere else closes it.
    QWidget elsewhere;
    elsewhere.setGeometry(100, 400, 200, 200);
    elsewhere.show();
    QTest::mouseClick(elsewhere.windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_TRUE(waitUntil([&] { return !delegate->popover()->isVisible(); }));

    item->click();
    EXPECT_TRUE(waitUntil([&] { return delegate->popover()->isVisible(); }));
    delegate->popover()->close();
}

namespace {

double luminance(QRgb rgb)
{
    const auto channel = [](int c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

} // namespace

// The icon the status item shows, drawn over light and dark panels at the sizes trays
// use: on each, the pixels that stand out from the panel (contrast of 3:1 or more) are
// many and outline the whole icon, not only its coloured mark.
TEST_F(AppStatusItem, TheIconShowsOnLightAndDarkPanels)
{
    ASSERT_FALSE(item->image.isNull());
    const QRgb panels[] = {0xFFFFFF, 0xF6F5F4, 0xDADADA, 0x3C3C3C, 0x242424, 0x000000};
    for (const int size : {16, 22, 24, 32}) {
        const QPixmap icon = item->image.pixmap(QSize(size, size));
        ASSERT_EQ(icon.size(), QSize(size, size));
        for (const QRgb panel : panels) {
            SCOPED_TRACE(
                QStringLiteral("%1 px on #%2").arg(size).arg(panel, 6, 16, QLatin1Char('0')).toStdString());
            QImage shown(size, size, QImage::Format_RGB32);
            shown.fill(panel);
            {
                QPainter painter(&shown);
                painter.drawPixmap(0, 0, icon);
            }
            int visible = 0;
            QRect outline;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    if (contrast(shown.pixel(x, y), panel) >= 3.0) {
                        ++visible;
                        outline |= QRect(x, y, 1, 1);
                    }
            EXPECT_GE(visible, size * size / 8);
            EXPECT_GE(outline.height(), size * 3 / 4);
            EXPECT_GE(outline.width(), size / 2);
        }
    }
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
    // A window the user answers: it takes the focus when shown.
    EXPECT_FALSE(notice->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(notice->windowFlags() & Qt::WindowDoesNotAcceptFocus);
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
