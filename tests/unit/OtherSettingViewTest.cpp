// The other-settings page: its rows, the switches (power-up writes the login entry at
// once) and the two list choices.
#include "doubles/FakeLoginItem.h"
#include "platform/foundation/UserDefaults.h"
#include "services/support/RQAppVersion.h"
#include "services/support/RQChangeLanguage.h"
#include "settings/pages/RQSelectedTitleManagerViewController.h"
#include "settings/pages/RQVexoOtherSettingCell.h"
#include "settings/pages/RQVexoOtherSettingSelectedListCell.h"
#include "settings/pages/RQVexoOtherSettingShowCell.h"
#include "settings/pages/XFVexoOtherSetting.h"
#include "support/PopoverPresenterRecorder.h"
#include "support/TestHome.h"
#include "support/Wait.h"
#include "ui/controls/RQMainCustomButton.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The one shared store that both the page and the tests read; each case below sets or removes
// every key it depends on instead of relying on what an earlier case left.
UserDefaults& defaults()
{
    return UserDefaults::standardUserDefaults();
}

// Returns the widget in column 0 of the row as Cell, or null when that row holds no widget or one
// of another class; tests assert non-null where the row's class is in question.
template <class Cell> Cell* cellAt(XFVexoOtherSetting& page, int row)
{
    return qobject_cast<Cell*>(page.settingTableView()->cellWidget(row, 0));
}

class OtherSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // English is set before every test, because the expected labels compared below are the
        // English texts.
        RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
        // The page gets the recorder and the fake login entry in SetUp, before any test shows it,
        // so every picker the page presents and every login change it makes lands in these
        // doubles.
        page.setTarget(&presenter);
        page.setLoginItem(&login);
    }
    void show() { page.show(); }

    TestHome home;
    PopoverPresenterRecorder presenter;
    FakeLoginItem login;
    // Declared last, so it is destroyed first, before the recorder and the fake whose addresses it
    // holds.
    XFVexoOtherSetting page;
};

} // namespace

// Only the exact text "YES" under K_IpLocation drops the fifth row; lowercase "yes", "NO" and an
// absent key all give five, and the language button exists only when there are five rows.
TEST_F(OtherSettings, FourRowsInChinaElseFive)
{
    const struct
    {
        const char* ip;
        int rows;
    } cases[] = {{"YES", 4}, {"NO", 5}, {nullptr, 5}, {"yes", 5}};
    show();
    for (const auto& c : cases) {
        // nullptr stands for a removed key, not an empty string, so the absent case really reads
        // nothing.
        if (c.ip)
            defaults().setObject(QString::fromLatin1(c.ip), QStringLiteral("K_IpLocation"));
        else
            defaults().removeObjectForKey(QStringLiteral("K_IpLocation"));
        // The row count is settled at reload, so every change of the key needs a reload before it
        // is checked.
        page.reloadTableView();
        EXPECT_EQ(page.settingTableView()->rowCount(), c.rows) << (c.ip ? c.ip : "absent");
        // The first row is 80 high whatever the row count.
        EXPECT_EQ(page.settingTableView()->rowHeight(0), 80);
        EXPECT_EQ(page.languageBtn() != nullptr, c.rows == 5);
    }
}

TEST_F(OtherSettings, RowsShowTheStoredValues)
{
    defaults().setBool(true, QStringLiteral("updateSwitchOn"));
    // Markup in the stored serial checks that the cell does not render it as rich text.
    defaults().setObject(QStringLiteral("<b>SN-42</b>"), QStringLiteral("MouseSerialNumber"));
    show();
    auto* update = cellAt<RQVexoOtherSettingCell>(page, 0);
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->deteilTF()->text(),
              QStringLiteral("Current version：%1").arg(RQAppVersion::shortVersionString()));
    // A switch tells its state only through its accessible name, "on" or "off".
    EXPECT_EQ(update->switchBtn()->accessibleName(), QStringLiteral("on"));
    auto* power = cellAt<RQVexoOtherSettingCell>(page, 1);
    EXPECT_TRUE(power->deteilTF()->isHidden());
    EXPECT_EQ(power->switchBtn()->accessibleName(), QStringLiteral("off"));
    auto* serial = cellAt<RQVexoOtherSettingShowCell>(page, 2);
    ASSERT_NE(serial, nullptr);
    // Outside text is plain text.
    EXPECT_EQ(serial->showDetailStr()->text(), QStringLiteral("<b>SN-42</b>"));
    EXPECT_EQ(serial->showDetailStr()->textFormat(), Qt::PlainText);
    // No engine stored, no country known: searches use Google.
    EXPECT_EQ(page.searchBtn()->text(), QStringLiteral("Google"));
    // Nothing stored for the language engine: the first entry of its list is shown.
    EXPECT_EQ(page.languageBtn()->text(), QStringLiteral("engine one"));

    // A new serial number shows at the next reload.
    defaults().setObject(QStringLiteral("SN-43"), QStringLiteral("MouseSerialNumber"));
    // The serial cell is rebuilt from the store only at reload; until then it keeps the old text.
    page.reloadTableView();
    EXPECT_EQ(cellAt<RQVexoOtherSettingShowCell>(page, 2)->showDetailStr()->text(), QStringLiteral("SN-43"));
}

// The search row shows the engine that web searches use: the stored one when it is one
// of the list, else the country rule's (Baidu in China, Google elsewhere). A language
// engine that is not in its list shows as none, the first. A serial number that is no
// text (bytes that are not UTF-8) shows as none. Nothing is stored for them.
TEST_F(OtherSettings, StoredChoicesThatNameNothingShowWhatIsUsed)
{
    const struct
    {
        QVariant ip; // invalid: absent
        QVariant engine;
        const char* shown;
    } searches[] = {
        {QVariant(), QVariant(), "Google"},
        {QStringLiteral("YES"), QVariant(), "Baidu"},
        {QStringLiteral("NO"), QVariant(), "Google"},
        {QStringLiteral("YES"), QStringLiteral("true"), "Baidu"},
        {QStringLiteral("NO"), QStringLiteral("true"), "Google"},
        {QStringLiteral("YES"), true, "Baidu"},
        {QStringLiteral("YES"), QStringLiteral(""), "Baidu"},
        {QStringLiteral("YES"), QStringLiteral("google"), "Baidu"},
        {QStringLiteral("NO"), QStringLiteral("Bing"), "Google"},
        {QStringLiteral("YES"), QStringLiteral("Google"), "Google"},
        {QStringLiteral("NO"), QStringLiteral("Baidu"), "Baidu"},
    };
    show();
    // The stored engine is taken only when it is exactly "Baidu" or "Google" as text; "google",
    // "Bing", "", the text "true" and the boolean true all fall back to the country rule, where
    // exactly "YES" means Baidu.
    for (const auto& c : searches) {
        SCOPED_TRACE(c.ip.toString().toStdString() + " / " + c.engine.toString().toStdString());
        defaults().setObject(c.ip, QStringLiteral("K_IpLocation"));
        defaults().setObject(c.engine, QStringLiteral("K_searchEngineString"));
        page.reloadTableView();
        EXPECT_EQ(page.searchBtn()->text(), QString::fromLatin1(c.shown));
        // Showing the fallback writes nothing: the key still holds what the case stored, an
        // invalid value included.
        EXPECT_EQ(defaults().objectForKey(QStringLiteral("K_searchEngineString")), c.engine);
    }

    // "NO" keeps five rows, so the language button that the next table checks exists.
    defaults().setObject(QStringLiteral("NO"), QStringLiteral("K_IpLocation"));
    const struct
    {
        QVariant engine;
        const char* shown;
    } languages[] = {{QVariant(), "engine one"},
                     {QStringLiteral("engine two"), "engine two"},
                     {QStringLiteral("engine three"), "engine one"},
                     {QStringLiteral("Engine Two"), "engine one"},
                     {true, "engine one"}};
    // Only an exact, case-sensitive match of a list entry is shown; "Engine Two", an unknown name
    // and the boolean true show the first entry.
    for (const auto& c : languages) {
        SCOPED_TRACE(c.engine.toString().toStdString());
        defaults().setObject(c.engine, QStringLiteral("K_languageEngineString"));
        page.reloadTableView();
        EXPECT_EQ(page.languageBtn()->text(), QString::fromLatin1(c.shown));
    }

    const struct
    {
        QVariant serial; // "@ByteArray(…)" in the file reads as bytes
        const char* shown;
    } serials[] = {{QByteArray("\xff\xfe"), ""},
                   {QString::fromUtf8("VX\xff\xfe"), ""}, // bytes of the file that are no UTF-8
                   {QByteArray("VX-7"), "VX-7"},
                   {QStringLiteral("VX-8"), "VX-8"},
                   {QVariant(), ""}};
    for (const auto& c : serials) {
        SCOPED_TRACE(c.serial.toString().toStdString());
        defaults().setObject(c.serial, QStringLiteral("MouseSerialNumber"));
        page.reloadTableView();
        auto* serial = cellAt<RQVexoOtherSettingShowCell>(page, 2);
        ASSERT_NE(serial, nullptr);
        EXPECT_EQ(serial->showDetailStr()->text(), QString::fromLatin1(c.shown));
        // As with the engine, the store keeps the raw value the case put there, even when the cell
        // shows nothing.
        EXPECT_EQ(defaults().objectForKey(QStringLiteral("MouseSerialNumber")), c.serial);
    }
}

TEST_F(OtherSettings, SwitchesToggleTheirOwnKey)
{
    defaults().setBool(true, QStringLiteral("loSwitchOn"));
    show();
    const auto click = [&](int row) {
        RQMainCustomButton* sw = cellAt<RQVexoOtherSettingCell>(page, row)->switchBtn();
        // A real mouse press and release at a point inside the button, rather than click(), so the
        // button's own mouse handling decides the toggle.
        QTest::mouseClick(sw, Qt::LeftButton, {}, QPoint(5, 5));
    };
    click(0);
    // The key may change after the click returns, so the test polls for it instead of reading it
    // at once.
    ASSERT_TRUE(waitUntil([&] { return defaults().boolForKey(QStringLiteral("updateSwitchOn")); }));
    ASSERT_TRUE(waitUntil(
        [&] { return cellAt<RQVexoOtherSettingCell>(page, 0)->switchBtn()->accessibleName() == "on"; }));
    click(0);
    ASSERT_TRUE(waitUntil([&] { return !defaults().boolForKey(QStringLiteral("updateSwitchOn")); }));
    // Toggling the update switch leaves the power-up key unwritten (invalid, not false) and makes
    // no login call.
    EXPECT_FALSE(defaults().objectForKey(QStringLiteral("k_appListSwitchOn")).isValid());
    EXPECT_TRUE(login.calls.isEmpty());

    // Power-up: the login entry follows at once.
    click(1);
    ASSERT_TRUE(waitUntil([&] { return defaults().boolForKey(QStringLiteral("k_appListSwitchOn")); }));
    // Exactly one login call, made by the first power-up click, in the fake's "id=on" form.
    EXPECT_EQ(login.calls, QStringList{QStringLiteral("com.vexo.kx.helper=on")});
    ASSERT_TRUE(waitUntil(
        [&] { return cellAt<RQVexoOtherSettingCell>(page, 1)->switchBtn()->accessibleName() == "on"; }));
    click(1);
    // Turning power-up off adds a second call; waiting on the count makes sure it has arrived
    // before it is read.
    ASSERT_TRUE(waitUntil([&] { return login.calls.size() == 2; }));
    EXPECT_EQ(login.calls.last(), QStringLiteral("com.vexo.kx.helper=off"));
    EXPECT_FALSE(defaults().boolForKey(QStringLiteral("k_appListSwitchOn")));
}

TEST_F(OtherSettings, ListChoicesAreStoredAndShownAtOnce)
{
    show();
    const struct
    {
        // A pointer to the getter lets one loop drive both list rows.
        QPushButton* (XFVexoOtherSetting::*button)() const;
        const char* key;
        QStringList list;
    } lists[] = {
        {&XFVexoOtherSetting::searchBtn, "K_searchEngineString", {"Baidu", "Google"}},
        {&XFVexoOtherSetting::languageBtn, "K_languageEngineString", {"engine one", "engine two"}},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.key);
        QPushButton* anchor = (page.*l.button)();
        anchor->click();
        // The recorder hands back the latest presented controller of that class, or null if none
        // was presented.
        auto* picker = presenter.last<RQSelectedTitleManagerViewController>();
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->listArray(), l.list);
        EXPECT_EQ(picker->size(), QSize(120, 100));
        // The picker is anchored at the button that was clicked.
        EXPECT_EQ(presenter.presentations.last().positioningView, anchor);
        // Choosing row 1 is synchronous: the key and the button text are checked right after, with
        // no wait.
        picker->tableViewShouldSelectRow(1);
        EXPECT_EQ(defaults().stringForKey(QString::fromLatin1(l.key)), l.list.at(1));
        EXPECT_EQ((page.*l.button)()->text(), l.list.at(1));
    }
}
