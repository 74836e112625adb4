// The two popovers of the title bar: the interface language (its rows, the mark of the
// current one, and what a choice does in which order) and the background image.
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "services/support/RQChangeLanguage.h"
#include "settings/pages/RQLanguageSettingCell.h"
#include "settings/pages/RQLanguageSettingsViewController.h"
#include "settings/pages/RQTitleColorSettingViewController.h"
#include "settings/pages/RQVexoTableRowView.h"
#include "support/TestHome.h"
#include "support/Wait.h"
#include "ui/controls/RQColor.h"
#include "ui/windows/Popover.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

// For each interface language, the popover should list the same four language names in fixed order
// and mark at most one row.
TEST(InterfaceLanguagePopover, RowsAndTheMarkOfTheCurrentLanguage)
{
    TestHome home;
    const struct
    {
        const char* language;
        int marked;
    } cases[] = {{"zh-Hans", 0}, {"zh-HK", 1}, {"en", 2}, {"ja", 3}, {"zh-Hant", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        RQChangeLanguage::setUserLanguage(QString::fromLatin1(c.language));
        // A new controller is built for each case, after the language is set, so it is the one
        // that reads that language.
        RQLanguageSettingsViewController popover;
        ASSERT_EQ(popover.languageTableView()->rowCount(), 4);
        EXPECT_EQ(popover.dataArray(), (QStringList{QStringLiteral("简体中文"), QStringLiteral("繁體中文"),
                                                    QStringLiteral("English"), QStringLiteral("日本語")}));
        for (int row = 0; row < 4; ++row) {
            // The marked row must report isSel and light gray; every other row must be white. For
            // en, only row 2 (English) is gray.
            EXPECT_EQ(popover.rowViewAt(row)->isSel(), row == c.marked) << row;
            EXPECT_EQ(popover.rowViewAt(row)->backgroundColor(),
                      row == c.marked ? RQColor::lightGrayColor() : QColor(Qt::white));
            EXPECT_EQ(popover.languageTableView()->rowHeight(row), 30);
        }
    }
}

TEST(InterfaceLanguagePopover, AChoiceStoresTheLanguageThenCallsBackThenPosts)
{
    TestHome home;
    RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
    QStringList order;
    QObject observer;
    // Records the stored language at the moment of the post, so "posted ja" shows the choice was
    // saved before posting.
    NotificationCenter::defaultCenter().addObserver(
        &observer, QStringLiteral("RQChangeLanguageChange"),
        [&](const Notification&) { order << QStringLiteral("posted ") + RQChangeLanguage::userLanguage(); });
    QWidget anchor;
    anchor.setGeometry(200, 200, 40, 40);
    anchor.show();
    auto* content = new RQLanguageSettingsViewController();
    // Records both the chosen code and the language stored at call time; "callback ja ja" shows
    // the choice was saved before the callback ran.
    content->setTitleLanguageSettingBlock([&](const QString& code) {
        order << QStringLiteral("callback %1 %2").arg(code, RQChangeLanguage::userLanguage());
    });
    // Guarded, because the popover is expected to be destroyed after a choice and is waited on
    // below.
    QPointer<Popover> popover = Popover::present(content, &anchor);
    ASSERT_TRUE(waitUntil([&] { return popover->isVisible(); }));
    // Row 3 holds 日本語; the cell is found as a child of that row's view so the click reaches it.
    auto* cell = content->rowViewAt(3)->findChild<RQLanguageSettingCell*>();
    ASSERT_NE(cell, nullptr);
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(5, 5));
    // The order must be: store, then callback, then post.
    EXPECT_EQ(order, (QStringList{QStringLiteral("callback ja ja"), QStringLiteral("posted ja")}));
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("LocalLanguageKey")),
              QStringLiteral("ja"));
    EXPECT_TRUE(waitUntil([&] { return !popover; }));

    // The current language chosen again still calls back and posts.
    order.clear();
    RQLanguageSettingsViewController again;
    again.setTitleLanguageSettingBlock(
        [&](const QString& code) { order << QStringLiteral("callback ") + code; });
    // Row 3 is already the current language here; choosing it must still call back and post.
    again.tableViewShouldSelectRow(3);
    EXPECT_EQ(order, (QStringList{QStringLiteral("callback ja"), QStringLiteral("posted ja")}));
}

TEST(TitleColorPopover, ATagNamesTheImageItStores)
{
    TestHome home;
    RQTitleColorSettingViewController popover;
    const QList<QPushButton*> buttons = popover.colorButtons();
    ASSERT_EQ(buttons.size(), 6);
    for (int i = 0; i < 6; ++i) {
        // Tags run from 1 to 6, so the button at index 2 carries tag 3 and names bgImage-3.
        EXPECT_EQ(buttons.at(i)->property("tag").toInt(), i + 1);
        EXPECT_FALSE(buttons.at(i)->icon().isNull()) << "bgImage-" << i + 1;
    }
    QStringList chosen;
    popover.setTitleColorSettingBlock([&](const QString& name) { chosen << name; });
    popover.show();
    buttons.at(2)->click();
    // The second click on the same button must call back again even though the first click closed
    // the popover.
    buttons.at(2)->click();
    EXPECT_EQ(chosen, (QStringList{QStringLiteral("bgImage-3"), QStringLiteral("bgImage-3")}));
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("ColorSettingBg")),
              QStringLiteral("bgImage-3"));
    // Choosing an image closes the popover.
    EXPECT_FALSE(popover.isVisible());
}

TEST(TitleColorPopover, WithoutACallbackNothingIsStored)
{
    TestHome home;
    RQTitleColorSettingViewController popover;
    popover.show();
    // The click still closes the popover, but with no callback set, nothing is written to
    // ColorSettingBg.
    popover.colorButtons().at(4)->click();
    EXPECT_FALSE(
        UserDefaults::standardUserDefaults().objectForKey(QStringLiteral("ColorSettingBg")).isValid());
    EXPECT_FALSE(popover.isVisible());
}
