// The app-adapt page: the applications the assistant launches (the shown desktop
// entries, in the workspace's order), their count with its digits coloured, and the
// update button that scans again and reports the count in a notice.
#include "settings/pages/RQAIAdaptCell.h"
#include "settings/pages/RQAIAdaptView.h"

#include "doubles/FakeWorkspace.h"
#include "platform/linux/XdgWorkspace.h"
#include "services/support/RQChangeLanguage.h"
#include "support/DesktopEntries.h"
#include "support/TestHome.h"
#include "support/Wait.h"
#include "ui/windows/RQAppAdaptWindowController.h"
#include "ui/windows/WindowLevel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// Lets gtest print QString values in failure messages as quoted UTF-8 text.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// One language's count label: the expected text for n and the index at which the digits of n
// start.
struct CountCase
{
    const char* language;
    int n;
    QString text;
    // The index of the first digit in text. It is 6 for "Found 12 …" after "Found ", 0 in
    // Japanese, and 3 in Simplified Chinese after "共找到".
    int digitsAt;
};

class AppCount : public ::testing::TestWithParam<CountCase>
{
protected:
    TestHome home;
};

TEST_P(AppCount, LabelReadsInTheLanguagesOrder)
{
    const CountCase& c = GetParam();
    // The language is set before the label is built, since the text comes from that language's
    // strings.
    RQChangeLanguage::setUserLanguage(QString::fromLatin1(c.language));
    EXPECT_EQ(RQAIAdaptView::appNumberText(c.n), c.text);
    EXPECT_EQ(RQAIAdaptView::appNumberDigitsPosition(c.n), c.digitsAt);
    const QString digits = QString::number(c.n);
    // Only the digits are wrapped in the coloured span. The rest of the sentence stays outside it.
    EXPECT_TRUE(RQAIAdaptView::appNumberRichText(c.n).contains(
        QStringLiteral("<span style=\"color: rgb(255, 87, 35);\">%1</span>").arg(digits)));
}

// English puts the number after a six-character prefix, Japanese puts it first, and Simplified
// Chinese puts it after three characters. A count of zero is laid out like any other count.
INSTANTIATE_TEST_SUITE_P(Languages, AppCount,
                         ::testing::Values(CountCase{"en", 12, QStringLiteral("Found 12 applications"), 6},
                                           CountCase{"en", 0, QStringLiteral("Found 0 applications"), 6},
                                           CountCase{"ja", 12, QStringLiteral("12個のアプリが見つかりました"),
                                                     0},
                                           CountCase{"zh-Hans", 7, QStringLiteral("共找到7个应用"), 3}));

TEST(AppCountLabel, ColoursTheFirstPlaceTheDigitsOccur)
{
    TestHome home;
    QTemporaryDir dir;
    // Writes an English strings table of its own whose title contains the same digit as the count,
    // to see which occurrence gets coloured.
    QDir().mkpath(dir.path() + QStringLiteral("/en.lproj"));
    QFile table(dir.path() + QStringLiteral("/en.lproj/InfoPlist.strings"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    // The title and the unit go on either side of the number. The empty unit leaves the number
    // last.
    table.write("\"foundation_app_adapt_numberTitle\" = \"Top 3 <apps>: \";\n"
                "\"foundation_app_adapt_numberUnit\" = \"\";\n");
    table.close();
    // The resource root and the language state are global, so both are put back at the end for the
    // tests that follow.
    const QString saved = LanguageBundle::resourceRoot();
    LanguageBundle::setResourceRoot(dir.path());
    RQChangeLanguage::reset();
    RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
    EXPECT_EQ(RQAIAdaptView::appNumberText(3), QStringLiteral("Top 3 <apps>: 3"));
    // "Top 3 <apps>: 3" has a 3 at index 4 and another at index 14. The reported position is the
    // first of them.
    EXPECT_EQ(RQAIAdaptView::appNumberDigitsPosition(3), 4);
    // The texts are escaped; only the first "3" is coloured.
    EXPECT_EQ(RQAIAdaptView::appNumberRichText(3),
              QStringLiteral("Top <span style=\"color: rgb(255, 87, 35);\">3</span> &lt;apps&gt;: 3"));
    LanguageBundle::setResourceRoot(saved);
    RQChangeLanguage::reset();
}

class AdaptPage : public ::testing::Test
{
protected:
    // Each page starts in English, on the fake workspace, at a fixed size.
    AdaptPage()
    {
        RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
        page.setWorkspace(&workspace);
        page.resize(860, 460);
    }
    // Notices opened by the update button are top-level windows apart from the page, so the
    // fixture deletes any that are left.
    ~AdaptPage() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<RQAppAdaptWindowController*>(w))
                delete w;
    }

    // Reads the name label of each row's cell widget in table order. A row without an
    // RQAIAdaptCell shows as "(no cell)", so a failed comparison points at it.
    QStringList shownNames() const
    {
        QStringList out;
        for (int row = 0; row < page.appListTableView()->rowCount(); ++row) {
            auto* cell = qobject_cast<RQAIAdaptCell*>(page.appListTableView()->cellWidget(row, 0));
            out << (cell ? cell->appNameTF()->text() : QStringLiteral("(no cell)"));
        }
        return out;
    }

    TestHome home;
    FakeWorkspace workspace;
    RQAIAdaptView page;
};

TEST_F(AdaptPage, ListsTheWorkspacesApplicationsInItsOrder)
{
    // A non-null pixmap, so the icon check can see that an image was set.
    const QIcon icon = QIcon(QPixmap(16, 16));
    // The names are not in sorted order, to show the page keeps the workspace's order. The markup
    // name checks that names are shown as plain text.
    workspace.applications = {{QStringLiteral("Zeta"), icon},
                              {QStringLiteral("Alpha Beta"), icon},
                              {QStringLiteral("<b>Bold</b>"), icon}};
    // Showing the page is what scans the workspace. No update click is needed.
    page.show();
    EXPECT_EQ(shownNames(), QStringList({QStringLiteral("Zeta"), QStringLiteral("Alpha Beta"),
                                         QStringLiteral("<b>Bold</b>")}));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(page.appListTableView()->rowHeight(row), 50);
    auto* cell = qobject_cast<RQAIAdaptCell*>(page.appListTableView()->cellWidget(2, 0));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->appNameTF()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(cell->appIconImgView()->pixmap().isNull());
    EXPECT_EQ(page.appNumberTF()->text(), RQAIAdaptView::appNumberRichText(3));
    EXPECT_EQ(page.viewTitleTF()->text(), QStringLiteral("App Adapt"));
    EXPECT_EQ(page.viewDetailTitleTF()->text(), page.viewTitleTF()->text());
    EXPECT_EQ(page.updateBtn()->text(), QStringLiteral("Update"));
    // The button is at least as wide as its label, so "Update" is not cut off.
    EXPECT_GE(page.updateBtn()->width(),
              page.updateBtn()->fontMetrics().horizontalAdvance(QStringLiteral("Update")));

    // Shown again, the page scans again.
    workspace.applications.removeFirst();
    // Hiding and showing the page scans again, so the removed first entry is gone.
    page.hide();
    page.show();
    EXPECT_EQ(shownNames(), QStringList({QStringLiteral("Alpha Beta"), QStringLiteral("<b>Bold</b>")}));
}

TEST_F(AdaptPage, UpdateScansAgainAndOpensANoticePerClick)
{
    // A known position, since the notice is placed relative to the page's frame.
    page.move(300, 200);
    page.show();
    // An empty workspace gives no rows and the count label for zero.
    EXPECT_EQ(shownNames(), QStringList());
    EXPECT_EQ(page.appNumberTF()->text(), RQAIAdaptView::appNumberRichText(0));

    workspace.applications = {{QStringLiteral("Mail"), QIcon()}, {QStringLiteral("Notes"), QIcon()}};
    // The click scans before the notice opens, so both applications are already listed.
    QTest::mouseClick(page.updateBtn(), Qt::LeftButton);
    EXPECT_EQ(shownNames(), QStringList({QStringLiteral("Mail"), QStringLiteral("Notes")}));
    QPointer<RQAppAdaptWindowController> first = page.numWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), QStringLiteral("The list is up to date: 2 applications found."));
    // The notice's origin is offset by 200,200 from what lowerLeftOf gives for the page's frame on
    // its screen.
    EXPECT_EQ(first->frameOrigin(),
              WindowLevel::lowerLeftOf(page.frameGeometry(), page.screen()) + QPoint(200, 200));

    // Each click opens a notice of its own; the earlier one stays until its OK.
    QTest::mouseClick(page.updateBtn(), Qt::LeftButton);
    // numWindow now names the second notice. The QPointer first becomes null only once the first
    // notice is deleted.
    ASSERT_NE(page.numWindow(), first.data());
    EXPECT_TRUE(first && first->isVisible());
    // OK on the first notice removes it. The test waits until the pointer clears rather than
    // expecting it to be null at once.
    first->sureBtnClick();
    EXPECT_TRUE(waitUntil([&] { return first.isNull(); }, 10000));
    EXPECT_TRUE(page.numWindow()->isVisible());

    // The notice keeps its order in every language.
    RQChangeLanguage::setUserLanguage(QStringLiteral("ja"));
    // After switching language, alterText puts the count in the same place inside the Japanese
    // sentence.
    EXPECT_EQ(RQAIAdaptView::alterText(2), QStringLiteral("一覧を更新しました：2個のアプリが見つかりました"));
}

// Over real desktop entries: what the assistant can launch, one hidden and one not
// shown left out, and an entry added before the update.
TEST(AdaptPageDesktopEntries, ShowsTheEntriesTheAssistantLaunches)
{
    TestHome home;
    RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
    // Writes desktop entries into the test home: ones the assistant can launch, one hidden and one
    // not shown.
    const DesktopEntries entries(home);
    ASSERT_TRUE(entries.addShownAndHidden());

    XdgWorkspace workspace;
    RQAIAdaptView page;
    page.setWorkspace(&workspace);
    page.show();
    // Reads the page's data instead of the table, that is, the list the page built from the
    // workspace.
    auto names = [&] {
        QStringList out;
        for (const Workspace::Application& a : page.dataArray())
            out << a.name;
        return out;
    };
    EXPECT_EQ(names(), QStringList({QStringLiteral("Vexo Mail"), QStringLiteral("Vexo Notes")}));
    EXPECT_EQ(page.appNumberTF()->text(), RQAIAdaptView::appNumberRichText(2));

    // An entry added after the first scan is picked up only by the update click. It comes first in
    // the expected list.
    ASSERT_FALSE(entries.addUser(QStringLiteral("org.vexo.Calc.desktop"), "Name=Vexo Calc\n").isEmpty());
    page.adaptAppNumberClick();
    EXPECT_EQ(names(), QStringList({QStringLiteral("Vexo Calc"), QStringLiteral("Vexo Mail"),
                                    QStringLiteral("Vexo Notes")}));
    ASSERT_NE(page.numWindow(), nullptr);
    EXPECT_EQ(page.numWindow()->text(), QStringLiteral("The list is up to date: 3 applications found."));
    // Each name is one the assistant can launch.
    for (const QString& name : names())
        EXPECT_TRUE(XdgWorkspace::resolveApplication(name).has_value()) << name.toStdString();
    // This test has no fixture to clean up after it, so it deletes the notice itself.
    delete page.numWindow();
}

// In an Openbox session the list leaves out what is meant for other desktops or kept
// from this one, and an entry whose TryExec program is not installed; the assistant
// launches none of them by name.
TEST(AdaptPageDesktopEntries, LeavesOutEntriesOfOtherDesktopsAndMissingPrograms)
{
    TestHome home;
    RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
    const DesktopEntries entries(home);
    ASSERT_TRUE(entries.addShownAndHidden());
    // Adds entries meant for other desktops, entries kept from this one, and one whose TryExec
    // program is missing.
    ASSERT_TRUE(entries.addNotForThisDesktop());

    XdgWorkspace workspace;
    RQAIAdaptView page;
    page.setWorkspace(&workspace);
    page.show();
    QStringList names;
    for (const Workspace::Application& a : page.dataArray())
        names << a.name;
    EXPECT_EQ(names, QStringList({QStringLiteral("Vexo Mail"), QStringLiteral("Vexo Notes")}));
    EXPECT_EQ(page.appNumberTF()->text(), RQAIAdaptView::appNumberRichText(2));
    // None of the left-out names resolve, so the list and what the assistant can launch agree.
    for (const char* name : {"Window Manager Tweaks", "Workspaces", "Vexo Not Here", "Vexo Uninstalled"})
        EXPECT_FALSE(XdgWorkspace::resolveApplication(QString::fromLatin1(name)).has_value()) << name;
}

} // namespace
