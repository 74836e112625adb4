// The status item's menu: its rows in the interface language, what each row does, and
// that nothing stays selected or runs from the keyboard.
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "services/support/RQChangeLanguage.h"
#include "support/TestHome.h"
#include "support/Wait.h"
#include "ui/windows/Popover.h"
#include "ui/windows/RQFoundationListCell.h"
#include "ui/windows/RQFoundationListViewController.h"
#include "ui/windows/RQVexoAboutWindowController.h"
#include "ui/windows/RQVexoVersionWindowController.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Counts top-level widgets whose class is the named one or inherits from it and that are shown;
// each bool adds 0 or 1, so two visible About windows and one hidden one give 2.
int visibleWindowsOf(const char* className)
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w->inherits(className) && w->isVisible();
    return n;
}

// Reads the title label of every row's cell in row order, so a whole menu can be compared against
// one list.
QStringList titles(const RQFoundationListViewController& menu)
{
    QStringList out;
    for (int row = 0; row < menu.listTableview()->rowCount(); ++row)
        out << menu.cellAt(row)->titleLab()->text();
    return out;
}

} // namespace

// The menu should have five rows 40 high, titled in English, and take the Chinese titles once the
// language changes and the change is posted.
TEST(StatusMenu, FiveRowsRetitledWithTheInterfaceLanguage)
{
    TestHome home;
    // Set before the menu is built, so the first titles it shows are the English ones.
    RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
    RQFoundationListViewController menu;
    // An assert rather than an expect, so the row loop below never reads rows that are missing.
    ASSERT_EQ(menu.listTableview()->rowCount(), 5);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(menu.listTableview()->rowHeight(row), 40);
    EXPECT_EQ(titles(menu),
              (QStringList{QStringLiteral("About Vexo Mouse"), QStringLiteral("Settings"),
                           QStringLiteral("Version"), QStringLiteral("Help"), QStringLiteral("Quit")}));

    // Only the stored language changes here; the titles are checked after the explicit post, so
    // the post is what the menu is expected to react to.
    RQChangeLanguage::setUserLanguage(QStringLiteral("zh-Hans"));
    NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("RQChangeLanguageChange"));
    EXPECT_EQ(titles(menu),
              (QStringList{QStringLiteral("关于 Vexo 鼠标"), QStringLiteral("设置"), QStringLiteral("版本"),
                           QStringLiteral("帮助"), QStringLiteral("退出")}));
}

TEST(StatusMenu, RowsOpenWindowsOrPostAndCloseTheMenu)
{
    TestHome home;
    // One observer object is registered under both names, and each post appends its name, so the
    // list records which rows posted and in what order.
    QObject observer;
    QStringList posted;
    for (const char* name : {"RQMainSettingNSNotification", "RQMainHelpNSNotification"})
        NotificationCenter::defaultCenter().addObserver(&observer, QString::fromLatin1(name),
                                                        [&](const Notification& n) { posted << n.name; });
    Popover popover;
    auto* menu = new RQFoundationListViewController();
    popover.setContentWidget(menu);
    // Opens the popover at a fixed rect, clicks inside the given row's cell, and expects the
    // popover to close; the row number is streamed into the failure message.
    const auto choose = [&](int row) {
        popover.showRelativeToRect(QRect(600, 0, 24, 24));
        EXPECT_TRUE(waitUntil([&] { return popover.isVisible(); }));
        QTest::mouseClick(menu->cellAt(row), Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_TRUE(waitUntil([&] { return !popover.isVisible(); })) << row;
    };

    choose(0);
    // A guarded pointer, so it reads null once the first About window is destroyed.
    QPointer<RQVexoAboutWindowController> first = menu->aboutwindow();
    ASSERT_TRUE(first);
    // Choosing About again replaces the window: the controller hands back a different object, the
    // old one goes away (waited for, not checked at once), and exactly one About window is
    // visible.
    choose(0);
    EXPECT_NE(menu->aboutwindow(), first.data());
    EXPECT_TRUE(waitUntil([&] { return !first; }));
    EXPECT_EQ(visibleWindowsOf("RQVexoAboutWindowController"), 1);

    choose(2);
    ASSERT_TRUE(menu->versionwindow());
    EXPECT_TRUE(menu->versionwindow()->isVisible());
    // Settings and Help open nothing here; they only post, and the list must show Settings before
    // Help.
    choose(1);
    choose(3);
    EXPECT_EQ(posted, (QStringList{QStringLiteral("RQMainSettingNSNotification"),
                                   QStringLiteral("RQMainHelpNSNotification")}));

    // No row stays selected, and none is current when the menu opens; the first Down goes
    // to the first row, the arrows move and Return chooses as a click does: the version
    // window again, and the menu closes.
    EXPECT_TRUE(menu->listTableview()->selectionModel()->selectedIndexes().isEmpty());
    popover.showRelativeToRect(QRect(600, 0, 24, 24));
    ASSERT_TRUE(waitUntil([&] { return popover.isVisible(); }));
    // -1 means no row is current when the menu reopens.
    EXPECT_EQ(menu->listTableview()->currentRow(), -1);
    QPointer<RQVexoVersionWindowController> version = menu->versionwindow();
    QTest::keyClick(menu->listTableview(), Qt::Key_Down);
    EXPECT_EQ(menu->listTableview()->currentRow(), 0);
    // From row 0, two more Down presses reach row 2, the Version row.
    for (int key : {Qt::Key_Down, Qt::Key_Down})
        QTest::keyClick(menu->listTableview(), Qt::Key(key));
    EXPECT_EQ(menu->listTableview()->currentRow(), 2);
    QTest::keyClick(menu->listTableview(), Qt::Key_Return);
    // Return on row 2 must build a new version window and let the old one be destroyed, just as a
    // click does.
    EXPECT_TRUE(waitUntil([&] { return menu->versionwindow() && menu->versionwindow() != version.data(); }));
    EXPECT_TRUE(waitUntil([&] { return version.isNull(); }));
    // The keyboard path must post nothing new, open no second About window, close the menu and
    // leave no selection.
    EXPECT_EQ(posted.size(), 2);
    EXPECT_EQ(visibleWindowsOf("RQVexoAboutWindowController"), 1);
    EXPECT_FALSE(popover.isVisible());
    EXPECT_TRUE(menu->listTableview()->selectionModel()->selectedIndexes().isEmpty());
}

TEST(StatusMenu, QuitWritesTheSettingsAndEndsTheEventLoopWithStatusZero)
{
    TestHome home;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // An engine choice is stored without a synchronize.
    defaults.setObject(QStringLiteral("Google"), QStringLiteral("K_searchEngineString"));
    RQFoundationListViewController menu;
    // Queued with a zero delay, so that choosing row 4 (Quit) happens inside the loop that exec
    // runs; exec returning 0 shows the loop ended with status zero.
    QTimer::singleShot(0, &menu, [&] { menu.tableViewShouldSelectRow(4); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    // Reading the defaults file itself shows that Quit wrote the unsynchronized value to disk as a
    // key=value line.
    QFile file(defaults.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("K_searchEngineString=Google"));
}
