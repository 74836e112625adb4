// Screenshots of the settings pages, their pickers and popovers and the status item's
// menu in English and simplified Chinese, saved under build/screenshots/ for a person
// to look at. Each must show more than a flat colour.
#include "app/RQVexoMainViewController.h"
#include "platform/Platform.h"
#include "platform/foundation/NamedImage.h"
#include "platform/foundation/UserDefaults.h"
#include "services/support/RQChangeLanguage.h"
#include "settings/pages/RQLanguageSettingsViewController.h"
#include "settings/pages/RQSelectedLanguageViewController.h"
#include "settings/pages/RQSelectedTitleManagerViewController.h"
#include "settings/pages/RQTitleColorSettingViewController.h"
#include "settings/pages/RQVexoLanguageSettingView.h"
#include "settings/pages/XFVexoOtherSetting.h"
#include "support/Screenshots.h"
#include "support/TestHome.h"
#include "support/Wait.h"
#include "ui/windows/RQFoundationListViewController.h"

#include <QDir>
#include <QLabel>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Shows the widget and spins the event loop for 100 ms so it has painted before the grab. The PNG
// goes to Screenshots::folder() as, for example, "menu-en.png". The ASSERT only returns from this
// helper, not from the test. More than 8 colours is required so that a blank or single-colour grab
// fails.
void save(QWidget* widget, const QString& name)
{
    widget->show();
    spinFor(100);
    const QImage image = widget->grab().toImage();
    const QString path = Screenshots::folder() + u'/' + name + QStringLiteral(".png");
    ASSERT_TRUE(image.save(path)) << path.toStdString();
    EXPECT_GT(Screenshots::colours(image), 8) << name.toStdString();
}

// A page over the window's background, as the main window shows it.
std::unique_ptr<QWidget> onBackground(QWidget* page)
{
    // The background label is made first and the page is reparented after it, so the page is the
    // later sibling and sits above the background. The host owns both, so the returned pointer
    // deletes the page with it.
    auto host = std::make_unique<QWidget>();
    host->setFixedSize(860, 464);
    auto* background = new QLabel(host.get());
    background->setScaledContents(true);
    background->setPixmap(NamedImage::pixmap(QStringLiteral("bgImage-1")));
    background->setGeometry(0, 0, 860, 464);
    page->setParent(host.get());
    page->setGeometry(0, 0, 860, 464);
    return host;
}

class SettingsScreenshots : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        // Runs before each test body, so every widget built there is made with this language set
        // and these fixed defaults already written.
        RQChangeLanguage::setUserLanguage(QString::fromLatin1(GetParam()));
        UserDefaults& d = UserDefaults::standardUserDefaults();
        d.setObject(QStringLiteral("NO"), QStringLiteral("K_IpLocation"));
        d.setObject(QStringLiteral("VEXO0SERIAL42"), QStringLiteral("MouseSerialNumber"));
        d.setObject(QStringLiteral("Google"), QStringLiteral("K_searchEngineString"));
        d.setBool(true, QStringLiteral("updateSwitchOn"));
        d.setBool(true, QStringLiteral("transformWordSwitchOn"));
    }
    // Joins the shot name and the language parameter, for example "picker-title" and "zh-Hans"
    // give "picker-title-zh-Hans".
    QString name(const char* what) const
    {
        return QStringLiteral("%1-%2").arg(QLatin1String(what), GetParam());
    }

    // Built with the fixture, so it exists before SetUp writes the defaults.
    TestHome home;
};

} // namespace

TEST_P(SettingsScreenshots, PagesPickersPopoversAndMenu)
{
    auto language = onBackground(new RQVexoLanguageSettingView());
    save(language.get(), name("page-language"));
    auto other = onBackground(new XFVexoOtherSetting());
    save(other.get(), name("page-other"));

    RQSelectedLanguageViewController languagePicker;
    // Fills the picker from the second of the language files listed for the parameter's language.
    languagePicker.setListArray(RQVexoLanguageSettingView::readLanguageFile(
        RQVexoLanguageSettingView::languageFilesFor(GetParam()).at(1)));
    languagePicker.setFixedSize(180, 200);
    save(&languagePicker, name("picker-language"));
    RQSelectedTitleManagerViewController titlePicker;
    titlePicker.setListArray({QStringLiteral("Baidu"), QStringLiteral("Google")});
    titlePicker.setFixedSize(120, 100);
    save(&titlePicker, name("picker-title"));

    RQLanguageSettingsViewController interfaceLanguage;
    save(&interfaceLanguage, name("popover-interface-language"));
    RQTitleColorSettingViewController titleColor;
    save(&titleColor, name("popover-title-colour"));
    RQFoundationListViewController menu;
    save(&menu, name("menu"));
}

TEST_P(SettingsScreenshots, TheMainWindowOnEachPage)
{
    // The platform is declared before the window, so it is destroyed after the window that holds a
    // reference to it.
    auto platform = Platform::createFake();
    RQVexoMainViewController window(*platform);
    window.resize(860, 600);
    save(&window, name("window-language"));
    // Each call switches the window's page before the next grab, so the four shots show four
    // pages.
    window.selectedOtherBtn();
    save(&window, name("window-other"));
    window.selectedAppBtn();
    save(&window, name("window-app-adapt"));
    window.selectedActionBtn();
    save(&window, name("window-actions"));
}

// gtest names may hold only letters, digits and underscores, so "zh-Hans" is named "zhHans".
INSTANTIATE_TEST_SUITE_P(Languages, SettingsScreenshots, ::testing::Values("en", "zh-Hans"),
                         [](const auto& info) { return std::string(info.param) == "en" ? "en" : "zhHans"; });
