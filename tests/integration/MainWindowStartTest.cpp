// The main window as a start leaves it, on the private X server: the real start-up of
// the application delegate (fake platform services, the country lookup a loopback
// stand-in), then clicks through XTest as a user makes them. What the window shows is
// checked against what the user defaults hold.
#include "app/AppDelegate.h"
#include "app/RQVexoMainViewController.h"
#include "doubles/FakeStatusItem.h"
#include "doubles/FakeWebViewFactory.h"
#include "platform/Platform.h"
#include "platform/foundation/LanguageBundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/linux/EventLoopMainQueue.h"
#include "services/support/RQChangeLanguage.h"
#include "settings/RQLanguagePairDefaults.h"
#include "settings/pages/RQLanguageSettingsViewController.h"
#include "settings/pages/RQVexoLanguageSettingView.h"
#include "settings/pages/RQVexoOtherSettingShowCell.h"
#include "settings/pages/RQVexoTableRowView.h"
#include "settings/pages/XFVexoOtherSetting.h"
#include "support/KxTranslationStandIn.h"
#include "support/LaterStartDefaults.h"
#include "support/SettledListing.h"
#include "support/StandInHttpsServer.h"
#include "support/TestHome.h"
#include "support/TestServiceSettings.h"
#include "support/VersionLookupStandIn.h"
#include "support/Wait.h"
#include "support/WindowManagerRig.h"
#include "support/XTestPointer.h"
#include "ui/controls/RQLineLimitedTextField.h"
#include "ui/controls/RQMainCustomButton.h"
#include "ui/windows/Popover.h"
#include "ui/windows/RQAppAdaptWindowController.h"
#include "ui/windows/RQFoundationListCell.h"
#include "ui/windows/RQFoundationListViewController.h"
#include "ui/windows/RQVexoHelpView.h"
#include "ui/windows/RQVexoWorldTranslationView.h"
#include "ui/windows/RQWebPagePolicy.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

void PrintTo(const RQLanguagePairRow& r, std::ostream* os)
{
    *os << "{" << r.dictation.display.toStdString() << ", " << r.translationTarget.display.toStdString()
        << ", " << r.wordSource.display.toStdString() << ", " << r.wordTarget.display.toStdString() << "}";
}

namespace {

StandInHttpsServer::Expectation countryRequest()
{
    StandInHttpsServer::Expectation e;
    e.method = "POST";
    e.target = "/lumo-biz-app/ips/getIpInfo";
    e.headers = {{"Content-Type", "application/json"}};
    e.body = QByteArray(R"({"sys":"qpz","sysVer":"1.0.0","ver":"1.0"})");
    return e;
}

StandInHttpsServer::Reply countryAnswer(const QByteArray& code)
{
    return StandInHttpsServer::Reply(StandInHttpsServer::Action::Answer, 200, "application/json",
                                     R"({"body":{"countryCode":")" + code +
                                         R"(","lat":31.23,"lon":121.47},"code":0,"msg":"success"})");
}

QString textOf(const QString& language, const char* key)
{
    const auto bundle = LanguageBundle::bundleForLanguage(language);
    return bundle ? bundle->localizedStringForKey(QString::fromLatin1(key), QString(),
                                                  QStringLiteral("InfoPlist"))
                  : QString();
}

// The notice windows on screen whose text names `path`.
QList<RQAppAdaptWindowController*> noticesNaming(const QString& path)
{
    QList<RQAppAdaptWindowController*> notices;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* notice = qobject_cast<RQAppAdaptWindowController*>(w);
        if (notice && notice->isVisible() && notice->text().contains(path))
            notices << notice;
    }
    return notices;
}

QByteArray contentsOf(const QString& path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

class MainWindowStart : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(pointer.isValid()); }
    void TearDown() override
    {
        delegate.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UserDefaults::setSystemPreferredLanguages(std::nullopt);
    }

    // The start-up of the application on a system whose first language is `system`,
    // until its main window is on screen.
    void start(const QString& system)
    {
        UserDefaults::setSystemPreferredLanguages(QStringList{system});
        platform = Platform::createFake();
        delegate = std::make_unique<AppDelegate>(*platform);
        delegate->applicationDidFinishLaunching();
        QWidget* window = delegate->window();
        ASSERT_TRUE(
            waitUntil([&] { return window->isVisible() && window->windowHandle()->isExposed(); }, 20000));
        window->activateWindow();
        main = delegate->mainViewController();
        ASSERT_NE(main, nullptr);
    }

    // A click through the X server at the middle of `w`; waits until the event loop
    // has handled it (`done`).
    void click(QWidget* w, const std::function<bool()>& done)
    {
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
        // A window just shown takes clicks once the X server shows it.
        const QWindow* window = w->window()->windowHandle();
        ASSERT_TRUE(waitUntil([&] { return window && window->isExposed(); }))
            << w->objectName().toStdString() << " is not on the screen";
        pointer.click(w->mapToGlobal(w->rect().center()));
        ASSERT_TRUE(waitUntil(done)) << "after a click on " << w->objectName().toStdString();
    }

    // Opens the interface-language popover with its title-bar button; once its list has
    // settled, its rows can be clicked.
    RQLanguageSettingsViewController* openInterfaceLanguages()
    {
        RQLanguageSettingsViewController* content = nullptr;
        click(main->titleLanguageBtn(), [&] {
            Popover* popover = main->presentedPopover();
            content = popover && popover->isVisible()
                          ? qobject_cast<RQLanguageSettingsViewController*>(popover->contentWidget())
                          : nullptr;
            return content != nullptr;
        });
        if (content) {
            SettledListing rows(content->languageTableView());
            EXPECT_TRUE(rows.waitUntilSettled(kOutcomeTimeoutMs)) << "the language list does not settle";
        }
        return content;
    }

    // What the language page's five buttons show, as a row of displays.
    RQLanguagePairRow shown() const
    {
        RQVexoLanguageSettingView* page = main->vexoLanguageSettingView();
        EXPECT_EQ(page->translationOriginalLanguageBtn()->text(), page->dictationLanguageBtn()->text())
            << "the voice-translation source shows the dictation language";
        return {{page->dictationLanguageBtn()->text(), {}},
                {page->translationTargetLanguageBtn()->text(), {}},
                {page->worldTranslationOriginalLanguageBtn()->text(), {}},
                {page->worldTranslationTargetLanguageBtn()->text(), {}}};
    }
    // The displays of a row of pairs.
    static RQLanguagePairRow displays(RQLanguagePairRow r)
    {
        for (RQLanguagePair* pair : {&r.dictation, &r.translationTarget, &r.wordSource, &r.wordTarget})
            pair->value.clear();
        return r;
    }

    TestHome home;
    XTestPointer pointer;
    std::unique_ptr<Platform> platform;
    std::unique_ptr<AppDelegate> delegate;
    RQVexoMainViewController* main = nullptr;
};

} // namespace

// The pairs rewritten by anything but the page itself show on the page at once, on
// screen or not: the country answer of a first start, an interface-language choice, and
// a country answer that arrives while another page is shown.
TEST_F(MainWindowStart, TheLanguagePageShowsThePairsOthersStore)
{
    StandInHttpsServer country;
    ASSERT_TRUE(country.start());
    TestServiceSettings::write({{QStringLiteral("product/country_host"), country.hostSetting()}});
    country.expect(countryRequest(), countryAnswer("US"));

    // The first start in the US: the first-run pairs, then the country's.
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("en-US")));
    const RQLanguagePairRow abroad = RQLanguagePairDefaults::countryResetRow(false, QStringLiteral("en"));
    ASSERT_TRUE(waitUntil([&] { return RQLanguagePairDefaults::storedRow() == abroad; }, 20000))
        << "the country answer did not reset the pairs";
    ASSERT_TRUE(waitForQueued());
    EXPECT_TRUE(main->vexoLanguageSettingView()->isVisible());
    EXPECT_EQ(shown(), displays(abroad)) << "on screen after the country answer";

    // Traditional Chinese chosen in the title bar.
    RQLanguageSettingsViewController* languages = openInterfaceLanguages();
    ASSERT_NE(languages, nullptr);
    const RQLanguagePairRow traditional = RQLanguagePairDefaults::interfaceLanguageResetRow(false, "zh-HK");
    click(languages->rowViewAt(1), [&] { return RQLanguagePairDefaults::storedRow() == traditional; });
    ASSERT_TRUE(waitForQueued());
    EXPECT_TRUE(main->vexoLanguageSettingView()->isVisible());
    EXPECT_EQ(shown(), displays(traditional)) << "after the interface-language choice";

    // The other-settings page in front when the country changes to China.
    click(main->otherBtn(), [&] { return !main->vexoLanguageSettingView()->isVisible(); });
    country.expect(countryRequest(), countryAnswer("CN"));
    delegate->checkCountry();
    const RQLanguagePairRow china = RQLanguagePairDefaults::countryResetRow(true, QStringLiteral("zh-HK"));
    ASSERT_TRUE(waitUntil([&] { return RQLanguagePairDefaults::storedRow() == china; }, 20000))
        << "the second country answer did not reset the pairs";
    ASSERT_TRUE(waitForQueued());
    EXPECT_FALSE(main->vexoLanguageSettingView()->isVisible());
    EXPECT_EQ(shown(), displays(china)) << "hidden, after the country answer";
    click(main->languageBtn(), [&] { return main->vexoLanguageSettingView()->isVisible(); });
    EXPECT_EQ(shown(), displays(china)) << "back on the language page";

    EXPECT_EQ(country.requests().size(), 2);
    EXPECT_TRUE(country.violations().isEmpty()) << country.violations().join(u'\n').toStdString();
}

// Values in the user defaults that name nothing the application has: an interface
// language that is none of its five counts as none, so the start chooses the system's;
// a background that names no image shows the first one. A name it has is kept.
TEST_F(MainWindowStart, StoredValuesThatNameNothingFallBack)
{
    const struct
    {
        const char* storedLanguage;
        const char* system;
        const char* language; // the interface language of the start
        int markedRow;        // of the interface-language popover
        const char* storedBackground;
        const char* background;
    } cases[] = {
        {"42", "ja-JP", "ja", 3, "bgImage-9", "bgImage-1"},
        {"EN", "zh-Hans-CN", "zh-Hans", 0, "../images/bgImage-2", "bgImage-1"},
        {"fr", "en-GB", "en", 2, "ai_color_nor.svg", "bgImage-1"},
        {"zh-HK", "en-US", "zh-HK", 1, "bgImage-4", "bgImage-4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storedLanguage);
        TestHome later;
        LaterStartDefaults::write("US");
        UserDefaults& d = UserDefaults::standardUserDefaults();
        d.setObject(QString::fromLatin1(c.storedLanguage), QStringLiteral("LocalLanguageKey"));
        d.setObject(QString::fromLatin1(c.storedBackground), QStringLiteral("ColorSettingBg"));
        d.setBool(false, QStringLiteral("updateSwitchOn"));
        ASSERT_TRUE(d.synchronize());
        ASSERT_NO_FATAL_FAILURE(start(QString::fromLatin1(c.system)));
        const QString language = QString::fromLatin1(c.language);

        EXPECT_EQ(d.stringForKey(QStringLiteral("LocalLanguageKey")), language);
        // The titles of the tabs and the page, and the rows of the status item's menu.
        EXPECT_EQ(main->languageBtn()->title(), textOf(language, "foundation_app_languageSetting_Title"));
        EXPECT_EQ(main->otherBtn()->title(), textOf(language, "foundation_app_otherSetting_btnTitle"));
        EXPECT_FALSE(main->languageBtn()->title().isEmpty());
        auto* pageTitle = main->vexoLanguageSettingView()->findChild<QLabel*>(QStringLiteral("viewTitleTF"));
        ASSERT_NE(pageTitle, nullptr);
        EXPECT_EQ(pageTitle->text(), textOf(language, "foundation_app_languageSetting_btnTitle"));
        auto* menu = qobject_cast<RQFoundationListViewController*>(delegate->popover()->contentWidget());
        ASSERT_NE(menu, nullptr);
        EXPECT_FALSE(menu->dataArray().isEmpty());
        for (const QString& row : menu->dataArray())
            EXPECT_FALSE(row.isEmpty()) << "an empty menu row";

        // The popover lists the four languages and marks the one of the start.
        RQLanguageSettingsViewController* languages = openInterfaceLanguages();
        ASSERT_NE(languages, nullptr);
        for (const QString& caption : languages->dataArray())
            EXPECT_FALSE(caption.isEmpty()) << "an empty row of the popover";
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(languages->rowViewAt(row)->isSel(), row == c.markedRow) << "row " << row;

        // The background, with the stored value left as it was.
        EXPECT_EQ(main->backgroundImageName(), QString::fromLatin1(c.background));
        EXPECT_FALSE(main->bgImageView()->pixmap().isNull());
        EXPECT_EQ(d.stringForKey(QStringLiteral("ColorSettingBg")), QString::fromLatin1(c.storedBackground));

        main->presentedPopover()->close();
        delegate.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A serial number in defaults.conf whose bytes are no text shows nothing on the
// other-settings page, whether they stand in the file escaped or as they are; a serial
// that is text, ASCII or not, shows as it is.
TEST_F(MainWindowStart, ASerialNumberThatIsNoTextShowsNothing)
{
    const struct
    {
        QByteArray line; // in defaults.conf
        QString shown;
    } cases[] = {
        {"MouseSerialNumber=@ByteArray(\xff\xfe)", QString()},
        {"MouseSerialNumber=@ByteArray(\\xff\\xfe)", QString()},
        {"MouseSerialNumber=@ByteArray(VX-\xc3)", QString()},
        {"MouseSerialNumber=@ByteArray(\xe5\xba\x8f-7)", QStringLiteral("序-7")},
        {"MouseSerialNumber=@ByteArray(VX-7)", QStringLiteral("VX-7")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        TestHome later;
        LaterStartDefaults::write("US");
        UserDefaults& d = UserDefaults::standardUserDefaults();
        d.setBool(false, QStringLiteral("updateSwitchOn"));
        ASSERT_TRUE(d.synchronize());
        {
            QFile out(d.filePath());
            ASSERT_TRUE(out.open(QIODevice::Append));
            ASSERT_EQ(out.write(c.line + '\n'), c.line.size() + 1);
        }
        UserDefaults::resetStandardUserDefaults();
        ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("en-US")));

        click(main->otherBtn(), [&] { return main->otherSettingView()->isVisible(); });
        QTableWidget* table = main->otherSettingView()->settingTableView();
        auto* cell = qobject_cast<RQVexoOtherSettingShowCell*>(table->cellWidget(2, 0));
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(cell->isVisible());
        EXPECT_EQ(cell->showDetailStr()->text(), c.shown);

        delegate.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Without the service settings file: the help page says which setting to add, the
// search row shows the engine that searches will use, and the version window of the
// status item's menu says why the update check could not run. Once the help page's
// address is added, the next visit loads the page.
TEST_F(MainWindowStart, WithoutServiceSettingsEachPlaceSaysWhatIsMissing)
{
    const struct
    {
        const char* country;
        const char* language;
        const char* engine;
    } cases[] = {{"US", "en", "Google"}, {"CN", "zh-Hans", "Baidu"}, {"US", "ja", "Google"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        TestHome later;
        LaterStartDefaults::write(c.country);
        UserDefaults& d = UserDefaults::standardUserDefaults();
        const QString language = QString::fromLatin1(c.language);
        d.setObject(language, QStringLiteral("LocalLanguageKey"));
        d.setBool(false, QStringLiteral("updateSwitchOn"));
        ASSERT_TRUE(d.synchronize());
        const QString servicesFile = later.config() + QStringLiteral("/vexo-mouse/services.conf");
        ASSERT_FALSE(QFile::exists(servicesFile));
        ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("en-US")));
        const auto said = [&](const char* key) {
            return textOf(language, key).replace(QStringLiteral("%@"), servicesFile);
        };

        click(main->helpBtn(), [&] { return main->mouseHelpView()->isVisible(); });
        const QPointer<QLabel> notice =
            main->mouseHelpView()->findChild<QLabel*>(QStringLiteral("pageNoticeTF"));
        EXPECT_NE(notice, nullptr) << "the help page says nothing";
        if (notice) {
            EXPECT_TRUE(notice->isVisible());
            EXPECT_EQ(notice->text(), said("foundation_app_help_pageNotSetString"));
            EXPECT_TRUE(notice->text().contains(QStringLiteral("product_page_host")));
        }

        click(main->otherBtn(), [&] { return main->otherSettingView()->isVisible(); });
        EXPECT_EQ(main->otherSettingView()->searchBtn()->text(), QString::fromLatin1(c.engine));
        EXPECT_FALSE(d.objectForKey(QStringLiteral("K_searchEngineString")).isValid()) << "nothing stored";

        // The menu's version row.
        static_cast<FakeStatusItem*>(platform->statusItem.get())->click();
        ASSERT_TRUE(waitUntil([&] { return delegate->popover()->isVisible(); }));
        auto* menu = qobject_cast<RQFoundationListViewController*>(delegate->popover()->contentWidget());
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(SettledListing(menu->listTableview()).waitUntilSettled(kOutcomeTimeoutMs));
        click(menu->cellAt(2), [&] { return menu->versionwindow() && menu->versionwindow()->isVisible(); });
        auto* why = menu->versionwindow()->findChild<QLabel*>(QStringLiteral("versionCheckTF"));
        EXPECT_NE(why, nullptr) << "the version window says nothing of the check";
        if (why) {
            EXPECT_TRUE(waitUntil([&] { return why->isVisible(); }));
            EXPECT_EQ(why->text(), said("other_app_version_checkNotSetString"));
            EXPECT_TRUE(why->text().contains(QStringLiteral("version_host")));
            EXPECT_TRUE(waitUntil([&] { return menu->versionwindow()->rect().contains(why->geometry()); }));
        }
        EXPECT_FALSE(menu->versionwindow()->sureBtn()->isHidden());
        click(menu->versionwindow()->sureBtn(),
              [&] { return !menu->versionwindow() || !menu->versionwindow()->isVisible(); });

        // The help page's address added: the next visit shows the page instead.
        TestServiceSettings::write(
            {{QStringLiteral("product/product_page_host"), QStringLiteral("help.vexo.test")}});
        auto* pages = static_cast<FakeWebViewFactory*>(platform->webViews.get());
        EXPECT_EQ(pages->made, 0);
        click(main->helpBtn(), [&] { return main->mouseHelpView()->isVisible(); });
        EXPECT_EQ(pages->made, 1) << "the next visit did not load the page";
        if (pages->made == 1) {
            EXPECT_EQ(pages->last->loads, QList<QUrl>{RQWebPagePolicy::productPageUrl(language)});
        }
        if (notice) {
            EXPECT_FALSE(notice->isVisible());
        }

        delegate.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Values in defaults.conf that name nothing: a value that none of its pair's lists and
// rules offers, or no value with a display none of them holds, counts as absent (the
// country rule's pair shows and the swap carries it); a value they offer shows with
// its language's name where the display names nothing; an engine that is none of its
// list shows the one searches use. A click that writes the settings leaves the
// unreadable entries in the file as they stood; the swap replaces the pairs it trades.
TEST_F(MainWindowStart, StoredValuesThatNameNothingCountAsAbsent)
{
    LaterStartDefaults::write("US");
    UserDefaults& d = UserDefaults::standardUserDefaults();
    d.setObject(QStringLiteral("en"), QStringLiteral("LocalLanguageKey"));
    d.setBool(false, QStringLiteral("updateSwitchOn"));
    ASSERT_TRUE(d.synchronize());
    const QByteArray unreadable[] = {
        "translationTargetValue=@Variant(garbage)",
        "wordTargetTranslationString=\xff\xfe\xc3(",
    };
    const QByteArray file = QByteArray("dictationString=true\n"
                                       "dictationValue=en_us\n"
                                       "translationTargetString=42\n") +
                            unreadable[0] +
                            "\nwordOriginalTranslationString=Vietnamese\n"
                            "k_wordOriginalTranslationValue=64\n" +
                            unreadable[1] +
                            "\nk_wordTargetTranslationValue=18\n"
                            "K_searchEngineString=true\n"
                            "K_languageEngineString=true\n";
    const QString path = d.filePath();
    const auto onDisk = [&] {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::Append));
        out.write(file);
    }
    UserDefaults::resetStandardUserDefaults();
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("en-US")));
    UserDefaults& stored = UserDefaults::standardUserDefaults();

    const RQLanguagePairRow rule = RQLanguagePairDefaults::countryResetRow(false, QStringLiteral("en"));
    const RQLanguagePair dictation{QStringLiteral("English(US)"), QStringLiteral("en_us")};
    RQVexoLanguageSettingView* page = main->vexoLanguageSettingView();
    ASSERT_TRUE(page->isVisible());
    EXPECT_EQ(shown(), (RQLanguagePairRow{{dictation.display, {}},
                                          {rule.translationTarget.display, {}},
                                          {QStringLiteral("Vietnamese"), {}},
                                          {QStringLiteral("Japanese"), {}}}));

    // A switch writes the settings; the entries it did not change stay as they were.
    click(page->dictationSymbolBtn(), [&] { return stored.boolForKey(QStringLiteral("k_symbolSwitchOn")); });
    ASSERT_TRUE(waitUntil([&] { return onDisk().contains("k_symbolSwitchOn=true"); }));
    for (const QByteArray& line : unreadable)
        EXPECT_TRUE(onDisk().contains(line + '\n')) << line.toStdString() << " in\n"
                                                    << onDisk().toStdString();
    EXPECT_TRUE(onDisk().contains("\ndictationString=true\n"));
    EXPECT_TRUE(onDisk().contains("\nK_searchEngineString=true\n"));

    // The voice swap trades the pairs as they are shown.
    click(page->translationChangeToButton(),
          [&] { return RQLanguagePairDefaults::storedRow().dictation == rule.translationTarget; });
    EXPECT_EQ(RQLanguagePairDefaults::storedRow().translationTarget, dictation);
    EXPECT_EQ(page->dictationLanguageBtn()->text(), rule.translationTarget.display);
    EXPECT_EQ(page->translationTargetLanguageBtn()->text(), dictation.display);
    ASSERT_TRUE(waitUntil(
        [&] { return onDisk().contains("\ntranslationTargetValue=" + dictation.value.toUtf8() + '\n'); }));
    EXPECT_TRUE(onDisk().contains(unreadable[1] + '\n'));

    click(main->otherBtn(), [&] { return main->otherSettingView()->isVisible(); });
    EXPECT_EQ(main->otherSettingView()->searchBtn()->text(), QStringLiteral("Google"));
    EXPECT_EQ(main->otherSettingView()->languageBtn()->text(), QStringLiteral("engine one"));
    EXPECT_TRUE(onDisk().contains("\nK_searchEngineString=true\n"));
    EXPECT_TRUE(onDisk().contains("\nK_languageEngineString=true\n"));
}

// A settings file that cannot be written (a folder in its place, which holds also for
// root): at the first write that fails, one notice in the interface language names the
// file, why, and what to do; OK closes it. The switches still move and the settings hold
// what the pages show, and the writes after it say nothing more.
TEST_F(MainWindowStart, ASettingsFileThatCannotBeWrittenSaysSoOnce)
{
    for (const char* system : {"en-US", "ja-JP"}) {
        SCOPED_TRACE(system);
        TestHome fresh;
        const QString path = fresh.config() + QStringLiteral("/vexo-mouse/defaults.conf");
        ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
        ASSERT_NO_FATAL_FAILURE(start(QString::fromLatin1(system)));
        const QString language = QString::fromLatin1(system).left(2);
        ASSERT_EQ(RQChangeLanguage::userLanguage(), language);
        const QString said = textOf(language, "defaults_unwritable_folderInPlaceString");
        ASSERT_TRUE(said.contains(QStringLiteral("%@"))) << said.toStdString();
        const QString expected = QString(said).replace(QStringLiteral("%@"), path) + u'\n' +
                                 textOf(language, "defaults_unwritable_inEffectString");

        ASSERT_TRUE(waitUntil([&] { return !noticesNaming(path).isEmpty(); }));
        ASSERT_TRUE(waitForQueued());
        const QList<RQAppAdaptWindowController*> notices = noticesNaming(path);
        ASSERT_EQ(notices.size(), 1);
        EXPECT_EQ(notices.at(0)->text(), expected);
        QPointer<RQAppAdaptWindowController> notice = notices.at(0);
        ASSERT_TRUE(waitUntil([&] { return notice->windowHandle() && notice->windowHandle()->isExposed(); }));
        QPushButton* ok = nullptr;
        for (QPushButton* button : notice->findChildren<QPushButton*>())
            if (button->text() == textOf(language, "other_app_version_sure"))
                ok = button;
        click(ok, [&] { return !notice || !notice->isVisible(); });

        // A switch moves, and the settings hold what it shows.
        RQVexoLanguageSettingView* page = main->vexoLanguageSettingView();
        ASSERT_TRUE(page->isVisible());
        UserDefaults& d = UserDefaults::standardUserDefaults();
        const bool on = d.boolForKey(QStringLiteral("k_symbolSwitchOn"));
        const QString shows = on ? QStringLiteral("off") : QStringLiteral("on");
        click(page->dictationSymbolBtn(),
              [&] { return page->dictationSymbolBtn()->accessibleName() == shows; });
        EXPECT_EQ(d.boolForKey(QStringLiteral("k_symbolSwitchOn")), !on);
        ASSERT_TRUE(waitForQueued());
        EXPECT_TRUE(noticesNaming(path).isEmpty());
        EXPECT_TRUE(QFileInfo(path).isDir());

        delegate.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A settings file that the start could not read whole (a quote that is not closed runs
// on to the end of the file): one notice in the interface language says so, with the
// line, where the copy of the file as it was is kept, and what was reset: every setting
// when the first-run marker was among the lines lost, else the settings lost.
TEST_F(MainWindowStart, ASettingsFileNotReadWholeSaysWhatWasReset)
{
    const struct
    {
        const char* name;
        QByteArray file;
        const char* language; // of the start
        int line;
        const char* lost; // empty: everything was reset
        const char* background;
    } cases[] = {
        {"the first-run marker after an open quote",
         "CountriesCode=US\nK_IpLocation=NO\nuserTitle=\"Unclosed\n"
         "k_firstUse="
         "\xe7\xac\xac\xe4\xb8\x80\xe6\xac\xa1\xe5\xb7\xb2\xe7\xbb\x8f\xe5\x88\x9d\xe5\xa7\x8b\xe5\x8c\x96\n"
         "LocalLanguageKey=ja\nColorSettingBg=bgImage-3\nupdateSwitchOn=false\n",
         "en", 3, "", "bgImage-1"},
        {"an open quote after the first-run marker",
         "k_firstUse="
         "\xe7\xac\xac\xe4\xb8\x80\xe6\xac\xa1\xe5\xb7\xb2\xe7\xbb\x8f\xe5\x88\x9d\xe5\xa7\x8b\xe5\x8c\x96\n"
         "CountriesCode=US\nK_IpLocation=NO\nLocalLanguageKey=ja\nupdateSwitchOn=false\n"
         "userTitle=\"Unclosed\nColorSettingBg=bgImage-3\n",
         "ja", 6, "userTitle, ColorSettingBg", "bgImage-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestHome fresh;
        const QString path = fresh.config() + QStringLiteral("/vexo-mouse/defaults.conf");
        const QString copy = path + QStringLiteral(".unreadable");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            ASSERT_EQ(out.write(c.file), c.file.size());
        }
        ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("en-US")));
        const QString language = QString::fromLatin1(c.language);
        ASSERT_EQ(RQChangeLanguage::userLanguage(), language);
        const QString lost = QString::fromLatin1(c.lost);
        const QString expected =
            textOf(language, "defaults_unread_string")
                .replace(QStringLiteral("%1$@"), path)
                .replace(QStringLiteral("%2$@"), QString::number(c.line)) +
            u'\n' + textOf(language, "defaults_unread_copyString").replace(QStringLiteral("%@"), copy) +
            u'\n' +
            (lost.isEmpty()
                 ? textOf(language, "defaults_unread_resetAllString")
                 : textOf(language, "defaults_unread_resetSomeString").replace(QStringLiteral("%@"), lost));

        ASSERT_TRUE(waitUntil([&] { return !noticesNaming(path).isEmpty(); }));
        ASSERT_TRUE(waitForQueued());
        const QList<RQAppAdaptWindowController*> notices = noticesNaming(path);
        ASSERT_EQ(notices.size(), 1);
        EXPECT_EQ(notices.at(0)->text(), expected);
        EXPECT_EQ(contentsOf(copy), c.file);
        EXPECT_EQ(main->backgroundImageName(), QString::fromLatin1(c.background));

        delegate.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A settings file whose last line lost its closing quote: the display of a language pair
// on that line is not read, its value is. The notice names the lost setting; the page
// shows the language of the value, which is the one the word translation asks the KX
// service for, and the swap trades that pair.
TEST_F(MainWindowStart, ADisplayLostWithItsLineShowsTheLanguageOfTheValue)
{
    using Page = RQVexoLanguageSettingView;
    StandInHttpsServer translation;
    ASSERT_TRUE(translation.start());
    translation.allowHeaders({"User-Agent", "Accept-Language"});
    const struct
    {
        const char* language;
        QByteArray lines; // the end of the file, the last one open
        const char* lost;
        QPushButton* (Page::*button)() const;
        QPushButton* (Page::*swap)() const;
        RQLanguagePair RQLanguagePairRow::*swappedInto;
        RQLanguagePair shown;
        qint64 wordSource, wordTarget; // what the word translation asks for
    } cases[] = {
        {"en",
         "k_wordOriginalTranslationValue=0\nwordOriginalTranslationString=Chinese(Simplified)\n"
         "k_wordTargetTranslationValue=3\nwordTargetTranslationString=\"English(US)\n",
         "wordTargetTranslationString",
         &Page::worldTranslationTargetLanguageBtn,
         &Page::worldTranslationChangeToButton,
         &RQLanguagePairRow::wordSource,
         {QStringLiteral("English(US)"), QStringLiteral("3")},
         0,
         3},
        {"ja",
         "k_wordTargetTranslationValue=2\nwordTargetTranslationString=\xe4\xb8\xad\xe5\x9b\xbd\xe8\xaa\x9e("
         "\xe7\xb9\x81\xe4\xbd\x93\xe5\xad\x97)\nk_wordOriginalTranslationValue=64\n"
         "wordOriginalTranslationString=\"\xe3\x83\x99\xe3\x83\x88\xe3\x83\x8a\xe3\x83\xa0\xe8\xaa\x9e\n",
         "wordOriginalTranslationString",
         &Page::worldTranslationOriginalLanguageBtn,
         &Page::worldTranslationChangeToButton,
         &RQLanguagePairRow::wordTarget,
         {QStringLiteral("ベトナム語"), QStringLiteral("64")},
         64,
         2},
        {"en",
         "k_wordOriginalTranslationValue=3\nk_wordTargetTranslationValue=18\n"
         "translationTargetValue=2\ntranslationTargetString=Chinese(Traditional)\n"
         "dictationValue=18\ndictationString=\"Japanese\n",
         "dictationString",
         &Page::dictationLanguageBtn,
         &Page::translationChangeToButton,
         &RQLanguagePairRow::translationTarget,
         {QStringLiteral("Japanese"), QStringLiteral("18")},
         3,
         18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lost);
        TestHome later;
        TestServiceSettings::write({{QStringLiteral("kx/translate_host"), translation.hostSetting()}});
        LaterStartDefaults::write("US");
        UserDefaults& d = UserDefaults::standardUserDefaults();
        d.setObject(QString::fromLatin1(c.language), QStringLiteral("LocalLanguageKey"));
        d.setBool(false, QStringLiteral("updateSwitchOn"));
        ASSERT_TRUE(d.synchronize());
        const QString path = d.filePath();
        {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::Append));
            ASSERT_EQ(out.write(c.lines), c.lines.size());
        }
        UserDefaults::resetStandardUserDefaults();
        ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("en-US")));
        const QString language = QString::fromLatin1(c.language);
        ASSERT_EQ(RQChangeLanguage::userLanguage(), language);

        // The notice names the setting whose line was lost.
        ASSERT_TRUE(waitUntil([&] { return !noticesNaming(path).isEmpty(); }));
        EXPECT_TRUE(noticesNaming(path).first()->text().endsWith(
            textOf(language, "defaults_unread_resetSomeString")
                .replace(QStringLiteral("%@"), QString::fromLatin1(c.lost))))
            << noticesNaming(path).first()->text().toStdString();

        // The page on the screen shows the language of the value that stands.
        RQVexoLanguageSettingView* page = main->vexoLanguageSettingView();
        ASSERT_TRUE(page->isVisible());
        EXPECT_EQ((page->*c.button)()->text(), c.shown.display);
        EXPECT_EQ(page->translationOriginalLanguageBtn()->text(), page->dictationLanguageBtn()->text());

        // The word translation asks for the languages of the values.
        translation.expect(
            KxTranslationStandIn::expectation(QString::fromLatin1(TestServiceSettings::kxAppKey),
                                              QString::fromLatin1(TestServiceSettings::kxSecret),
                                              QStringLiteral("some words"), c.wordSource, c.wordTarget,
                                              QStringLiteral("osx")),
            KxTranslationStandIn::reply(8000, QStringLiteral("译文")));
        EventLoopMainQueue queue;
        {
            RQVexoWorldTranslationView panel(queue);
            panel.takeSelectedText(QStringLiteral("some words"));
            EXPECT_TRUE(waitUntil(
                [&] { return panel.worldTranslationTF()->text() == QStringLiteral("译文"); }, 20000))
                << "the translation did not come: " << translation.violations().join(u'\n').toStdString();
        }
        EXPECT_EQ(translation.pendingExchanges(), 0);
        EXPECT_TRUE(translation.violations().isEmpty()) << translation.violations().join(u'\n').toStdString();

        // The swap trades the pair as shown.
        QPointer<RQAppAdaptWindowController> notice = noticesNaming(path).first();
        notice->close();
        ASSERT_TRUE(waitUntil([&] { return !notice || !notice->isVisible(); }));
        click((page->*c.swap)(),
              [&] { return RQLanguagePairDefaults::storedRow().*c.swappedInto == c.shown; });

        delegate.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The about and version windows open centred on the screen of the main window, on the bare
// X server and framed by a window manager: chosen in the status item's menu, and the
// version window of the update check while the main window is hidden.
TEST_F(MainWindowStart, TheAboutAndVersionWindowsOpenCentredOnTheMainWindowsScreen)
{
    StandInHttpsServer versions;
    ASSERT_TRUE(versions.start());
    versions.expectRepeatedly(
        VersionLookupStandIn::expectation(),
        StandInHttpsServer::Reply(StandInHttpsServer::Action::Answer, 200, "application/json",
                                  R"({"code":0,"data":{"ver":"99.0","url":"https://dl.example.test/x"}})"));
    for (const bool managed : {false, true}) {
        SCOPED_TRACE(managed ? "under openbox" : "without a window manager");
        TestHome later;
        TestServiceSettings::write({{QStringLiteral("product/version_host"), versions.hostSetting()}});
        LaterStartDefaults::write("US");
        UserDefaults& d = UserDefaults::standardUserDefaults();
        d.setObject(QStringLiteral("en"), QStringLiteral("LocalLanguageKey"));
        d.setBool(false, QStringLiteral("updateSwitchOn"));
        ASSERT_TRUE(d.synchronize());
        std::optional<WindowManagerRig> wm;
        if (managed) {
            wm.emplace(WindowManagerRig::Kind::Openbox);
            ASSERT_EQ(wm->start(), QString());
        }
        ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("en-US"))) << (wm ? wm->output().toStdString() : "");
        const QRect screen = delegate->window()->screen()->availableGeometry();
        // Its frame's middle is the screen's, give or take the window manager's frame.
        const auto centred = [&](const QWidget* w) {
            return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed() &&
                   std::abs(w->frameGeometry().center().x() - screen.center().x()) <= 16 &&
                   std::abs(w->frameGeometry().center().y() - screen.center().y()) <= 32;
        };
        const auto where = [](const QWidget* w) {
            const QRect f = w ? w->frameGeometry() : QRect();
            return QStringLiteral("%1,%2 %3x%4")
                .arg(f.x())
                .arg(f.y())
                .arg(f.width())
                .arg(f.height())
                .toStdString();
        };

        for (const int row : {0, 2}) {
            SCOPED_TRACE(row);
            static_cast<FakeStatusItem*>(platform->statusItem.get())->click();
            ASSERT_TRUE(waitUntil([&] { return delegate->popover()->isVisible(); }));
            auto* menu = qobject_cast<RQFoundationListViewController*>(delegate->popover()->contentWidget());
            ASSERT_NE(menu, nullptr);
            ASSERT_TRUE(SettledListing(menu->listTableview()).waitUntilSettled(kOutcomeTimeoutMs));
            const auto opened = [&]() -> QWidget* {
                return row == 0 ? static_cast<QWidget*>(menu->aboutwindow()) : menu->versionwindow();
            };
            click(menu->cellAt(row), [&] { return opened() && opened()->isVisible(); });
            EXPECT_TRUE(waitUntil([&] { return centred(opened()); })) << "at " << where(opened());
            QPointer<QWidget> window = opened();
            window->close();
            ASSERT_TRUE(waitUntil([&] { return window.isNull() || !window->isVisible(); }));
        }

        // The update check finds a newer version while the main window is hidden.
        delegate->window()->hide();
        ASSERT_TRUE(waitUntil([&] { return !delegate->window()->isVisible(); }));
        delegate->checkVersion();
        ASSERT_TRUE(
            waitUntil([&] { return delegate->versionWindow() && delegate->versionWindow()->isVisible(); }));
        EXPECT_TRUE(waitUntil([&] { return centred(delegate->versionWindow()); }))
            << "at " << where(delegate->versionWindow());

        delegate.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (wm) {
            EXPECT_TRUE(wm->stop());
        }
    }
    EXPECT_TRUE(versions.violations().isEmpty()) << versions.violations().join(u'\n').toStdString();
}
