// The window side of the main view controller: the initial look, the tabs and pages,
// help, the two title-bar popovers and the notifications it answers.
#include "app/RQVexoMainViewController.h"
#include "doubles/FakeWebViewFactory.h"
#include "platform/Platform.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "services/support/RQChangeLanguage.h"
#include "settings/RQLanguagePairDefaults.h"
#include "settings/actions/RQVexoActionSettingView.h"
#include "settings/pages/RQAIAdaptView.h"
#include "settings/pages/RQLanguageSettingsViewController.h"
#include "settings/pages/RQTitleColorSettingViewController.h"
#include "settings/pages/RQVexoLanguageSettingView.h"
#include "settings/pages/RQVexoOtherSettingShowCell.h"
#include "settings/pages/XFVexoOtherSetting.h"
#include "support/StderrCapture.h"
#include "support/TestHome.h"
#include "support/TestServiceSettings.h"
#include "support/Wait.h"
#include "ui/controls/RQMainCustomButton.h"
#include "ui/controls/RQMainHeaderCustomView.h"
#include "ui/windows/Popover.h"
#include "ui/windows/RQVexoHelpView.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test gets a temporary home from TestHome, English as the interface language, and a product
// page host in the service settings, which the help test finds again in its URL.
class MainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
        TestServiceSettings::write(
            {{QStringLiteral("product/product_page_host"), QStringLiteral("help.vexo.test")}});
    }
    // The controller is deleted first, and pending deferred deletes are then delivered, so widgets
    // queued with deleteLater are destroyed within the test.
    void TearDown() override
    {
        controller.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Builds a fake platform and a new controller, 860 by 600 and shown. A second call replaces
    // both, which the tests use as a new start that reads what the first one stored in user
    // defaults.
    RQVexoMainViewController& make()
    {
        platform = Platform::createFake();
        controller = std::make_unique<RQVexoMainViewController>(*platform);
        controller->resize(860, 600);
        controller->show();
        return *controller;
    }
    // The tabs come in the order app, language, action, other, and the expected N/S lists in the
    // tests follow that order.
    QList<RQMainButtonState> tabStates() const
    {
        return {controller->appBtn()->buttonState(), controller->languageBtn()->buttonState(),
                controller->actionBtn()->buttonState(), controller->otherBtn()->buttonState()};
    }
    // The cast assumes the fake platform's web view factory is a FakeWebViewFactory. made counts
    // the web views built, and last is the newest one.
    FakeWebViewFactory& webViews() { return *static_cast<FakeWebViewFactory*>(platform->webViews.get()); }

    TestHome home;
    std::unique_ptr<Platform> platform;
    std::unique_ptr<RQVexoMainViewController> controller;
};

// Short names keep the expected tab lists on one line.
constexpr RQMainButtonState N = RQMainButtonStateNormal;
constexpr RQMainButtonState S = RQMainButtonStateSelected;

} // namespace

// On a first start the language page and its tab are selected and the background is bgImage-1. The
// selected tab title is drawn in 0x2A99FF blue and the others in 0x999999 grey.
TEST_F(MainWindow, StartsOnTheLanguagePageOverTheFirstBackground)
{
    RQVexoMainViewController& c = make();
    EXPECT_EQ(c.visiblePage(), c.vexoLanguageSettingView());
    EXPECT_EQ(tabStates(), (QList<RQMainButtonState>{N, S, N, N}));
    EXPECT_EQ(c.backgroundImageName(), QStringLiteral("bgImage-1"));
    EXPECT_EQ(c.languageBtn()->title(), QStringLiteral("Language Settings"));
    EXPECT_EQ(c.otherBtn()->title(), QStringLiteral("Other Settings"));
    EXPECT_EQ(c.languageBtn()->currentTitleColor(), QColor(0x2A, 0x99, 0xFF));
    EXPECT_EQ(c.appBtn()->currentTitleColor(), QColor(0x99, 0x99, 0x99));
    // Every page is built, each once, in the page area; the help page has no web view yet.
    for (QWidget* page :
         {static_cast<QWidget*>(c.aiAdaptView()), static_cast<QWidget*>(c.mouseHelpView()),
          static_cast<QWidget*>(c.otherSettingView()), static_cast<QWidget*>(c.vexoActionSettingView()),
          static_cast<QWidget*>(c.vexoLanguageSettingView())}) {
        EXPECT_EQ(page->parentWidget(), c.BgView());
        EXPECT_EQ(page->size(), c.BgView()->size());
    }
    EXPECT_EQ(webViews().made, 0);

    // setObject takes the value first and the key second, so bgImage-4 is stored under
    // ColorSettingBg for the next controller to read.
    UserDefaults::standardUserDefaults().setObject(QStringLiteral("bgImage-4"),
                                                   QStringLiteral("ColorSettingBg"));
    RQVexoMainViewController& again = make();
    EXPECT_EQ(again.backgroundImageName(), QStringLiteral("bgImage-4"));
    const QPixmap background = again.bgImageView()->pixmap();
    EXPECT_FALSE(background.isNull());
    // Drawn for the screen's pixel density, not larger: the hidden window keeps it all along.
    EXPECT_EQ(background.deviceIndependentSize().toSize(), again.bgImageView()->size());
    EXPECT_EQ(background.devicePixelRatio(), again.bgImageView()->devicePixelRatioF());
}

// The header's module block maps codes to pages: 101 the AI adapt page, 102 and 105 the language
// page, 103 actions and 104 other settings. Each case also checks that only the matching tab is
// selected.
TEST_F(MainWindow, HeaderCodesShowTheirPages)
{
    RQVexoMainViewController& c = make();
    const struct
    {
        qint64 code;
        QWidget* page;
        QList<RQMainButtonState> tabs;
    } cases[] = {
        {103, c.vexoActionSettingView(), {N, N, S, N}},
        {104, c.otherSettingView(), {N, N, N, S}},
        {101, c.aiAdaptView(), {S, N, N, N}},
        {102, c.vexoLanguageSettingView(), {N, S, N, N}},
        {105, c.vexoLanguageSettingView(), {N, S, N, N}},
    };
    for (const auto& tc : cases) {
        // moduleTypeBlock() returns the callback, which is called directly with the code instead
        // of through a click.
        c.headerView()->moduleTypeBlock()(tc.code);
        EXPECT_EQ(c.visiblePage(), tc.page) << tc.code;
        EXPECT_EQ(tabStates(), tc.tabs) << tc.code;
    }

    // A click on a tab goes through the header.
    QTest::mouseClick(c.otherBtn(), Qt::LeftButton, {}, QPoint(10, 10));
    // The click is handled through the event loop, so the test waits for the page to change.
    ASSERT_TRUE(waitUntil([&] { return c.visiblePage() == c.otherSettingView(); }));
    EXPECT_EQ(tabStates(), (QList<RQMainButtonState>{N, N, N, S}));
    // Clicking the tab of the page shown keeps it.
    QTest::mouseClick(c.otherBtn(), Qt::LeftButton, {}, QPoint(10, 10));
    // waitForQueued lets the second click be fully processed before the test checks that nothing
    // moved.
    ASSERT_TRUE(waitForQueued());
    EXPECT_EQ(c.visiblePage(), c.otherSettingView());
    EXPECT_EQ(tabStates(), (QList<RQMainButtonState>{N, N, N, S}));
}

// Showing help selects no tab, logs the help label to stderr and builds one web view, which loads
// product_eng.html on the host set in SetUp. Moving to the other page, a title setting of type 201
// and a resize afterwards build no second view and load nothing more.
TEST_F(MainWindow, HelpDeselectsEveryTabAndMakesTheWebViewOnce)
{
    RQVexoMainViewController& c = make();
    StderrCapture capture;
    QTest::mouseClick(c.helpBtn(), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(waitUntil([&] { return c.visiblePage() == c.mouseHelpView(); }));
    EXPECT_EQ(tabStates(), (QList<RQMainButtonState>{N, N, N, N}));
    EXPECT_TRUE(capture.text().contains("帮助"));
    EXPECT_EQ(webViews().made, 1);
    EXPECT_EQ(webViews().last->loads,
              QList<QUrl>{QUrl(QStringLiteral("https://help.vexo.test/product_eng.html"))});
    c.selectedOtherBtn();
    c.titleSettingTypeWithType(201);
    c.resize(700, 500);
    EXPECT_EQ(webViews().made, 1);
    EXPECT_EQ(webViews().last->loads.size(), 1);
}

// K_IpLocation is NO before the controller is built. Choosing row 3 in the interface-language
// popover stores ja under LocalLanguageKey and resets the stored language pair row to what
// interfaceLanguageResetRow gives for false and ja. It also retitles the tabs in Japanese and
// rebuilds the pages, ending on the language page with its tab selected.
TEST_F(MainWindow, ChoosingAnInterfaceLanguageRebuildsThePagesAndResetsThePairs)
{
    UserDefaults::standardUserDefaults().setObject(QStringLiteral("NO"), QStringLiteral("K_IpLocation"));
    RQVexoMainViewController& c = make();
    c.selectedOtherBtn();
    // The QPointer clears when the old page is destroyed, which shows whether the rebuild let it
    // go.
    QPointer<RQVexoLanguageSettingView> oldPage = c.vexoLanguageSettingView();
    QTest::mouseClick(c.titleLanguageBtn(), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(waitUntil([&] { return c.presentedPopover() && c.presentedPopover()->isVisible(); }));
    auto* popover = qobject_cast<RQLanguageSettingsViewController*>(c.presentedPopover()->contentWidget());
    ASSERT_NE(popover, nullptr);
    // Calls the table's selection handler directly rather than clicking a row.
    popover->tableViewShouldSelectRow(3);

    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("LocalLanguageKey")),
              QStringLiteral("ja"));
    EXPECT_EQ(RQLanguagePairDefaults::storedRow(),
              RQLanguagePairDefaults::interfaceLanguageResetRow(false, "ja"));
    EXPECT_EQ(c.languageBtn()->title(), QStringLiteral("言語設定"));
    EXPECT_EQ(c.otherBtn()->title(), QStringLiteral("その他の設定"));
    EXPECT_EQ(c.visiblePage(), c.vexoLanguageSettingView());
    EXPECT_EQ(tabStates(), (QList<RQMainButtonState>{N, S, N, N}));
    // The old pages go through deleteLater, so deferred deletes are delivered before the QPointer
    // is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(oldPage) << "the old pages are let go";
    EXPECT_EQ(c.vexoLanguageSettingView()->dictationLanguageBtn()->text(), QStringLiteral("日本語"));
    // The popover closes after the choice.
    EXPECT_TRUE(waitUntil([&] { return !c.presentedPopover(); }));
}

// The colour button at index 2 gives bgImage-3. It is applied at once and stored under
// ColorSettingBg, where the next make() reads it.
TEST_F(MainWindow, ATitleColourChangesTheBackgroundAndIsStored)
{
    RQVexoMainViewController& c = make();
    QTest::mouseClick(c.titleColorBtn(), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(waitUntil([&] { return c.presentedPopover() && c.presentedPopover()->isVisible(); }));
    auto* popover = qobject_cast<RQTitleColorSettingViewController*>(c.presentedPopover()->contentWidget());
    ASSERT_NE(popover, nullptr);
    popover->colorButtons().at(2)->click();
    EXPECT_EQ(c.backgroundImageName(), QStringLiteral("bgImage-3"));
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("ColorSettingBg")),
              QStringLiteral("bgImage-3"));
    // The next start shows it.
    EXPECT_EQ(make().backgroundImageName(), QStringLiteral("bgImage-3"));
}

// Each case hides the window first, so the visibility check proves the notification brought it
// back, then checks which page it shows. Afterwards every listed name must have an observer. The
// other-settings page then updates from user defaults on the serial-number and IP-change
// notifications while it is not the visible page.
TEST_F(MainWindow, NotificationsBringTheWindowOnItsPages)
{
    RQVexoMainViewController& c = make();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    const struct
    {
        const char* name;
        QWidget* page;
    } cases[] = {{"RQMainHelpNSNotification", c.mouseHelpView()},
                 {"RQMainSettingNSNotification", c.vexoLanguageSettingView()},
                 {"RQMainHelpNSNotification", c.mouseHelpView()},
                 {"translationSettingNSNotification", c.vexoLanguageSettingView()}};
    for (const auto& tc : cases) {
        c.window()->hide();
        center.postNotificationName(QString::fromLatin1(tc.name));
        EXPECT_TRUE(c.window()->isVisible()) << tc.name;
        EXPECT_EQ(c.visiblePage(), tc.page) << tc.name;
    }
    for (const char* name :
         {"KeyNSNotificationCenter", "translationSettingNSNotification", "RQMainSettingNSNotification",
          "IPChangeNSNotificationCenter", "RQMainHelpNSNotification", "WebSocketErrorNSNotificationCenter",
          "WebSocketErrorWithCodeNSNotificationCenter", "RQChangeLanguageChange",
          "MouseSerialNumberChangeNSNotificationCenter"})
        EXPECT_GE(center.observerCount(QString::fromLatin1(name)), 1) << name;

    // The other-settings page follows the serial number and the country while hidden.
    const auto serialShown = [&] {
        // The serial number is shown by the cell in row 2, column 0 of the other-settings table.
        return qobject_cast<RQVexoOtherSettingShowCell*>(
                   c.otherSettingView()->settingTableView()->cellWidget(2, 0))
            ->showDetailStr()
            ->text();
    };
    UserDefaults::standardUserDefaults().setObject(QStringLiteral("SN-7"),
                                                   QStringLiteral("MouseSerialNumber"));
    center.postNotificationName(QStringLiteral("MouseSerialNumberChangeNSNotificationCenter"));
    EXPECT_EQ(serialShown(), QStringLiteral("SN-7"));
    UserDefaults::standardUserDefaults().setObject(QStringLiteral("YES"), QStringLiteral("K_IpLocation"));
    center.postNotificationName(QStringLiteral("IPChangeNSNotificationCenter"));
    // With K_IpLocation set to YES, the IP-change notification leaves the table with four rows.
    EXPECT_EQ(c.otherSettingView()->settingTableView()->rowCount(), 4);
}

// kxTranslationParam reads the dictation and translation target values from user defaults. The
// source value "0" gives sourceTid 0, and the target "en_us" gives targetTid 3.
TEST_F(MainWindow, TheTranslationTargetReadsEnglishLikeTheSource)
{
    UserDefaults& d = UserDefaults::standardUserDefaults();
    d.setObject(QStringLiteral("0"), QStringLiteral("dictationValue"));
    d.setObject(QStringLiteral("en_us"), QStringLiteral("translationTargetValue"));
    const RQKXTranslationParam param = RQVexoMainViewController::kxTranslationParam(QStringLiteral("你好"));
    EXPECT_EQ(param.body->sourceTid, 0);
    EXPECT_EQ(param.body->targetTid, 3);
}
