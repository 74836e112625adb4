// The actions and app-adapt pages in the real main window on the private X server,
// used as a person does: clicks and typing through XTest, the open panel a fake that
// answers at once. What the page shows is checked against the action database itself.
#include "app/RQVexoMainViewController.h"
#include "doubles/FakeOpenPanel.h"
#include "doubles/FakeWorkspace.h"
#include "platform/Platform.h"
#include "platform/foundation/NamedImage.h"
#include "platform/linux/QFileDialogOpenPanel.h"
#include "platform/linux/XdgWorkspace.h"
#include "services/support/RQChangeLanguage.h"
#include "settings/actions/RQActionStore.h"
#include "settings/actions/RQVexoActionCell.h"
#include "settings/actions/RQVexoActionSettingView.h"
#include "settings/actions/RQVexoDeleteTipsWindowController.h"
#include "settings/pages/RQAIAdaptCell.h"
#include "settings/pages/RQAIAdaptView.h"
#include "support/ActionDatabaseLock.h"
#include "support/DesktopEntries.h"
#include "support/MainQueueDrain.h"
#include "support/Screenshots.h"
#include "support/SettledListing.h"
#include "support/TestHome.h"
#include "support/Wait.h"
#include "support/XTestKeyboard.h"
#include "support/XTestPointer.h"
#include "ui/controls/RQCustomButton.h"
#include "ui/controls/RQMainCustomButton.h"
#include "ui/windows/RQAppAdaptWindowController.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include <X11/keysym.h>

#include <gtest/gtest.h>

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// One row of the action table as SQLite holds it.
struct StoredRow
{
    QString name;
    qint64 type;
    QString url;
    QByteArray bookmark;
    QString selected;
    bool operator==(const StoredRow&) const = default;
};

void PrintTo(const StoredRow& r, std::ostream* os)
{
    *os << "{" << r.name.toStdString() << ", " << r.type << ", \"" << r.url.toStdString() << "\", \""
        << r.bookmark.toStdString() << "\", \"" << r.selected.toStdString() << "\"}";
}

QList<StoredRow> storedRows()
{
    QList<StoredRow> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test.rows"));
        db.setDatabaseName(RQActionStore::databasePath());
        if (QFileInfo::exists(RQActionStore::databasePath()) && db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT name, type, url, bookmark, selected, typeof(selected) FROM "
                                      "RQActionModel ORDER BY _id"))) {
                while (q.next())
                    rows << StoredRow{q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toString(),
                                      q.value(3).toByteArray(),
                                      q.value(4).toString() + u'/' + q.value(5).toString()};
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test.rows"));
    return rows;
}

// How far apart two colours are: the sum of their components' differences.
int distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// What a line edit shows, as the X server shows it (inside its border): its background,
// taken at its right end where no short text reaches, and the colour of its text, the
// pixel furthest from that background.
struct FieldLook
{
    QColor ground;
    QColor ink;
};
FieldLook lookOf(const QLineEdit* field)
{
    const QRect inner = field->rect().adjusted(3, 3, -3, -3);
    const QPoint at = field->mapToGlobal(inner.topLeft());
    const QImage shot =
        field->screen()->grabWindow(0, at.x(), at.y(), inner.width(), inner.height()).toImage();
    FieldLook look{shot.pixelColor(shot.width() - 2, shot.height() / 2), {}};
    look.ink = look.ground;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (distance(shot.pixelColor(x, y), look.ground) > distance(look.ink, look.ground))
                look.ink = shot.pixelColor(x, y);
    return look;
}

class ActionPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pointer.isValid());
        ASSERT_TRUE(keyboard.isValid());
        RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
    }
    void TearDown() override
    {
        controller.reset();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<RQVexoDeleteTipsWindowController*>(w) ||
                qobject_cast<RQAppAdaptWindowController*>(w))
                delete w;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void open(std::unique_ptr<Workspace> workspace = {}, std::unique_ptr<OpenPanel> openPanel = {})
    {
        platform = Platform::createFake();
        if (workspace)
            platform->workspace = std::move(workspace);
        if (openPanel)
            platform->openPanel = std::move(openPanel);
        controller = std::make_unique<RQVexoMainViewController>(*platform);
        controller->resize(860, 600);
        controller->move(120, 80);
        controller->show();
        controller->activateWindow();
        ASSERT_TRUE(waitUntil(
            [&] { return controller->isVisible() && controller->windowHandle()->isExposed(); }, 20000));
    }
    FakeOpenPanel& panel() { return *static_cast<FakeOpenPanel*>(platform->openPanel.get()); }
    RQVexoActionSettingView* actions() const
    {
        return qobject_cast<RQVexoActionSettingView*>(controller->vexoActionSettingView());
    }
    RQAIAdaptView* adapt() const { return qobject_cast<RQAIAdaptView*>(controller->aiAdaptView()); }

    // A click through the X server at the middle of `w` (or at `at` inside it).
    void click(QWidget* w, std::optional<QPoint> at = std::nullopt)
    {
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
        // A window just shown takes clicks once the X server shows it.
        const QWindow* window = w->window()->windowHandle();
        ASSERT_TRUE(waitUntil([&] { return window && window->isExposed(); }, 10000))
            << w->objectName().toStdString() << " is not on the screen";
        const QPoint local = at.value_or(w->rect().center());
        pointer.click(w->mapToGlobal(local));
        // The click is handled once the event loop has run.
        spinFor(60);
    }
    void showActions()
    {
        ASSERT_NO_FATAL_FAILURE(click(controller->actionBtn()));
        ASSERT_TRUE(waitUntil([&] { return controller->visiblePage() == actions(); }, 10000));
        spinFor(100);
    }
    // Clicks into the field and types, then waits until the field shows `expected`.
    void typeInto(QLineEdit* field, const QString& text, const QString& expected)
    {
        ASSERT_NO_FATAL_FAILURE(click(field));
        ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }, 10000)) << "no focus";
        ASSERT_TRUE(keyboard.type(text));
        ASSERT_TRUE(waitUntil([&] { return field->text() == expected; }, 10000))
            << field->text().toStdString() << " instead of " << expected.toStdString();
    }
    // Empties both fields, types a name and a target and clicks Add.
    void addTyped(const QString& name, const QString& target)
    {
        actions()->actionNameTF()->clear();
        actions()->actionDetailTF()->clear();
        ASSERT_NO_FATAL_FAILURE(typeInto(actions()->actionNameTF(), name, name));
        ASSERT_NO_FATAL_FAILURE(typeInto(actions()->actionDetailTF(), target, target));
        ASSERT_NO_FATAL_FAILURE(click(actions()->addActionBtn()));
    }
    // Adds a name and a target and waits until the page has stored them (the fields empty).
    void addsTyped(const QString& name, const QString& target)
    {
        ASSERT_NO_FATAL_FAILURE(addTyped(name, target));
        ASSERT_TRUE(waitUntil([&] { return actions()->actionNameTF()->text().isEmpty(); }, 10000))
            << target.toStdString() << ": " << (tips() ? tips()->text().toStdString() : std::string());
        EXPECT_EQ(actions()->bookmarkErrorWindow(), nullptr);
    }
    // Adds a target that the page refuses with `notice`: nothing is stored, no warning box
    // appears, and the field keeps what was typed.
    void refusesTyped(const QString& target, const QString& notice)
    {
        const qsizetype before = storedRows().size();
        ASSERT_NO_FATAL_FAILURE(addTyped(QStringLiteral("refused"), target));
        EXPECT_TRUE(tipsShown(notice)) << target.toStdString();
        EXPECT_EQ(actions()->bookmarkErrorWindow(), nullptr) << target.toStdString();
        ASSERT_NO_FATAL_FAILURE(pressTips(true));
        EXPECT_EQ(actions()->actionDetailTF()->text(), target);
        EXPECT_EQ(storedRows().size(), before) << target.toStdString();
    }
    // What the workspace is asked for when the assistant opens the action `name`; nothing
    // when no action matched.
    QStringList openedFor(const QString& name)
    {
        auto& workspace = *static_cast<FakeWorkspace*>(platform->workspace.get());
        workspace.requests.clear();
        if (controller->openActionWithName(name))
            return {};
        EXPECT_TRUE(drainMainQueue(*platform->mainQueue));
        return workspace.requests;
    }
    RQVexoDeleteTipsWindowController* tips() const { return actions()->vexoDeleteTipsWindowController(); }
    bool tipsShown(const QString& text)
    {
        return waitUntil([&] { return tips() && tips()->isVisible() && tips()->text() == text; }, 10000);
    }
    void pressTips(bool ok)
    {
        ASSERT_TRUE(tips());
        QPointer<RQVexoDeleteTipsWindowController> window = tips();
        ASSERT_TRUE(
            waitUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 10000));
        ASSERT_NO_FATAL_FAILURE(click(ok ? window->sureBtn() : window->cancelBtn()));
        ASSERT_TRUE(waitUntil([&] { return window.isNull(); }, 10000)) << "the window stays";
    }
    RQVexoActionCell* cell(int row) const
    {
        return qobject_cast<RQVexoActionCell*>(actions()->actionTableView()->cellWidget(row, 0));
    }
    QStringList listed() const
    {
        QStringList out;
        for (int row = 1; row < actions()->actionTableView()->rowCount(); ++row)
            out << (cell(row) ? cell(row)->actionNameTF()->text() : QStringLiteral("(no cell)"));
        return out;
    }
    // The marks of the listed rows, in their order.
    QList<bool> marks() const
    {
        QList<bool> out;
        for (const RQActionModel& m : actions()->content())
            out << m.selected;
        return out;
    }
    void markRow(int row)
    {
        ASSERT_NE(cell(row), nullptr);
        // Once the list has settled, scrolled into view, as the user scrolls to a row
        // below the fold; the click flips that row's mark and no other.
        QTableWidget* table = actions()->actionTableView();
        SettledListing listing(table);
        ASSERT_TRUE(waitUntil(
            [&] { return listing.settled() && listing.placeOf(table->model()->index(row, 0)); }, 10000));
        const QList<bool> before = marks();
        ASSERT_LT(row - 1, before.size());
        QList<bool> expected = before;
        expected[row - 1] = !expected[row - 1];
        ASSERT_NO_FATAL_FAILURE(click(cell(row)->actionNameTF()));
        ASSERT_TRUE(waitUntil([&] { return marks() != before; }, 10000))
            << "row " << row << ": nothing marked";
        EXPECT_EQ(marks(), expected) << "row " << row;
    }

    TestHome home;
    XTestPointer pointer;
    XTestKeyboard keyboard;
    std::unique_ptr<Platform> platform;
    std::unique_ptr<RQVexoMainViewController> controller;
};

TEST_F(ActionPages, EachKindTypedOrChosenIsListedAndStored)
{
    const QString notes =
        DesktopEntries::write(home.data(), QStringLiteral("org.vexo.Notes.desktop"), "Name=Vexo Notes\n");
    ASSERT_FALSE(notes.isEmpty());
    const QString folder = home.home() + QStringLiteral("/My Projects");
    QDir().mkpath(folder);

    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(showActions());
    RQVexoActionSettingView* page = actions();
    EXPECT_FALSE(page->deleteBtn()->isEnabled());

    // A web address: the name's ends trimmed when it is added, the target exactly as typed.
    ASSERT_NO_FATAL_FAILURE(
        typeInto(page->actionNameTF(), QStringLiteral("@Team Wiki!"), QStringLiteral("@Team Wiki!")));
    ASSERT_NO_FATAL_FAILURE(typeInto(page->actionDetailTF(),
                                     QStringLiteral(" https://wiki.example.test/a b "),
                                     QStringLiteral(" https://wiki.example.test/a b ")));
    ASSERT_NO_FATAL_FAILURE(click(page->addActionBtn()));
    ASSERT_TRUE(waitUntil([&] { return listed() == QStringList{QStringLiteral("Team Wiki")}; }, 10000));
    EXPECT_EQ(page->actionNameTF()->text(), QString());

    // An application chosen in the panel.
    ASSERT_NO_FATAL_FAILURE(click(page->applicationBtn()));
    ASSERT_TRUE(waitUntil([&] { return page->selectAppBtn()->isVisible(); }, 10000));
    panel().choices << QUrl::fromLocalFile(notes);
    ASSERT_NO_FATAL_FAILURE(click(page->selectAppBtn()));
    ASSERT_TRUE(
        waitUntil([&] { return page->actionDetailTF()->text() == QStringLiteral("Vexo Notes"); }, 10000));
    ASSERT_NO_FATAL_FAILURE(typeInto(page->actionNameTF(), QStringLiteral("notes"), QStringLiteral("notes")));
    ASSERT_NO_FATAL_FAILURE(click(page->addActionBtn()));
    ASSERT_TRUE(waitUntil([&] { return listed().size() == 2; }, 10000));

    // A folder chosen in the panel, and a file typed in.
    ASSERT_NO_FATAL_FAILURE(click(page->fileBtn()));
    panel().choices << QUrl::fromLocalFile(folder);
    ASSERT_NO_FATAL_FAILURE(click(page->selectAppBtn()));
    ASSERT_TRUE(waitUntil([&] { return !page->actionDetailTF()->text().isEmpty(); }, 10000));
    ASSERT_NO_FATAL_FAILURE(
        typeInto(page->actionNameTF(), QStringLiteral("projects"), QStringLiteral("projects")));
    ASSERT_NO_FATAL_FAILURE(click(page->addActionBtn()));
    ASSERT_TRUE(waitUntil([&] { return listed().size() == 3; }, 10000));

    EXPECT_EQ(
        storedRows(),
        (QList<StoredRow>{
            {QStringLiteral("Team Wiki"), 0, QStringLiteral(" https://wiki.example.test/a b "), {}, "0/text"},
            {QStringLiteral("notes"), 1, QStringLiteral("Vexo Notes"), {}, "0/text"},
            {QStringLiteral("projects"), 2, QStringLiteral("file://") + folder + u'/', folder.toUtf8(),
             "0/text"}}));
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("Team Wiki"), QStringLiteral("notes"),
                                     QStringLiteral("projects")}));
    EXPECT_TRUE(page->deleteBtn()->isEnabled());
}

TEST_F(ActionPages, NoticesStoreNothingAndAnotherNameIsAdded)
{
    ASSERT_TRUE(RQActionStore::insertAction(
        RQActionModel(QStringLiteral("Mail"), RQActionTypeWebAddress, QStringLiteral("https://mail.test"))));
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(showActions());
    RQVexoActionSettingView* page = actions();

    // A name of trim characters only is no name.
    ASSERT_NO_FATAL_FAILURE(typeInto(page->actionNameTF(), QStringLiteral("《》"), QStringLiteral("《》")));
    ASSERT_NO_FATAL_FAILURE(
        typeInto(page->actionDetailTF(), QStringLiteral("https://x.test"), QStringLiteral("https://x.test")));
    ASSERT_NO_FATAL_FAILURE(click(page->addActionBtn()));
    EXPECT_TRUE(tipsShown(QStringLiteral("Enter a name and a target to add an action.")));
    ASSERT_NO_FATAL_FAILURE(pressTips(true));

    page->actionNameTF()->clear();
    ASSERT_NO_FATAL_FAILURE(typeInto(page->actionNameTF(), QStringLiteral("Mail"), QStringLiteral("Mail")));
    ASSERT_NO_FATAL_FAILURE(click(page->addActionBtn()));
    EXPECT_TRUE(
        tipsShown(QStringLiteral("An action with this name already exists. Please choose another name.")));
    ASSERT_NO_FATAL_FAILURE(pressTips(true));
    EXPECT_EQ(storedRows().size(), 1);

    // The fields kept their text: the name is changed to another one.
    page->actionNameTF()->clear();
    ASSERT_NO_FATAL_FAILURE(
        typeInto(page->actionNameTF(), QStringLiteral("Mail 2"), QStringLiteral("Mail 2")));
    ASSERT_NO_FATAL_FAILURE(click(page->addActionBtn()));
    ASSERT_TRUE(waitUntil(
        [&] {
            return listed() == QStringList({QStringLiteral("Mail"), QStringLiteral("Mail 2")});
        },
        10000));
    EXPECT_EQ(tips(), nullptr);
    EXPECT_EQ(storedRows().size(), 2);
}

TEST_F(ActionPages, MarkedRowsGoAfterOkAndNothingElseDeletes)
{
    for (const char* name : {"a", "b", "c"})
        ASSERT_TRUE(RQActionStore::insertAction(RQActionModel(
            QString::fromLatin1(name), RQActionTypeWebAddress, QStringLiteral("https://x.test/") + name)));
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(showActions());
    RQVexoActionSettingView* page = actions();

    // Cancelled, then the OK of an empty-name notice: nothing goes.
    ASSERT_NO_FATAL_FAILURE(markRow(1));
    ASSERT_NO_FATAL_FAILURE(click(page->deleteBtn()));
    EXPECT_TRUE(tipsShown(QStringLiteral("Delete a?")));
    ASSERT_NO_FATAL_FAILURE(pressTips(false));
    ASSERT_NO_FATAL_FAILURE(click(page->addActionBtn()));
    EXPECT_TRUE(tipsShown(QStringLiteral("Enter a name and a target to add an action.")));
    ASSERT_NO_FATAL_FAILURE(pressTips(true));
    EXPECT_EQ(storedRows().size(), 3);
    // The add reloaded the list from the store, which holds no marks.
    EXPECT_EQ(page->content().at(0).selected, false);

    ASSERT_NO_FATAL_FAILURE(markRow(1));
    ASSERT_NO_FATAL_FAILURE(markRow(3));
    ASSERT_NO_FATAL_FAILURE(click(page->deleteBtn()));
    EXPECT_TRUE(tipsShown(QStringLiteral("Delete 2 actions?")));
    ASSERT_NO_FATAL_FAILURE(pressTips(true));
    EXPECT_EQ(listed(), QStringList{QStringLiteral("b")});
    ASSERT_EQ(storedRows().size(), 1);
    EXPECT_EQ(storedRows().first().name, QStringLiteral("b"));

    ASSERT_NO_FATAL_FAILURE(click(page->allSelectBtn()));
    ASSERT_NO_FATAL_FAILURE(click(page->deleteBtn()));
    ASSERT_NO_FATAL_FAILURE(pressTips(true));
    EXPECT_EQ(storedRows(), QList<StoredRow>());
    // With no rows the delete button takes no click.
    EXPECT_FALSE(page->deleteBtn()->isEnabled());
    ASSERT_NO_FATAL_FAILURE(click(page->deleteBtn()));
    spinFor(200);
    EXPECT_EQ(tips(), nullptr);
}

TEST_F(ActionPages, ALockedDatabaseKeepsTheFieldsAndShowsTheRowAgain)
{
    ASSERT_TRUE(RQActionStore::insertAction(
        RQActionModel(QStringLiteral("a"), RQActionTypeWebAddress, QStringLiteral("https://x.test/a"))));
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(showActions());
    RQVexoActionSettingView* page = actions();
    ActionDatabaseLock lock;
    ASSERT_TRUE(lock.isLocked());

    ASSERT_NO_FATAL_FAILURE(typeInto(page->actionNameTF(), QStringLiteral("Docs"), QStringLiteral("Docs")));
    ASSERT_NO_FATAL_FAILURE(typeInto(page->actionDetailTF(), QStringLiteral("https://docs.test"),
                                     QStringLiteral("https://docs.test")));
    ASSERT_NO_FATAL_FAILURE(click(page->addActionBtn()));
    // The store gives up on the lock after its wait; the list is what is stored.
    ASSERT_TRUE(waitUntil([&] { return listed() == QStringList{QStringLiteral("a")}; }, 20000));
    EXPECT_TRUE(tipsShown(QStringLiteral("The action could not be saved. Please try again.")));
    ASSERT_NO_FATAL_FAILURE(pressTips(true));
    EXPECT_EQ(page->actionNameTF()->text(), QStringLiteral("Docs"));
    EXPECT_EQ(page->actionDetailTF()->text(), QStringLiteral("https://docs.test"));

    ASSERT_NO_FATAL_FAILURE(markRow(1));
    ASSERT_NO_FATAL_FAILURE(click(page->deleteBtn()));
    EXPECT_TRUE(tipsShown(QStringLiteral("Delete a?")));
    ASSERT_NO_FATAL_FAILURE(click(tips()->sureBtn()));
    EXPECT_TRUE(tipsShown(QStringLiteral("The action could not be deleted. Please try again.")));
    EXPECT_EQ(listed(), QStringList{QStringLiteral("a")});
    EXPECT_FALSE(page->content().first().selected);
    EXPECT_EQ(storedRows().size(), 1);
}

// Application, another tab, back: the page shows web address, so the target field takes
// clicks and typing again, with the web placeholder and no browse button.
TEST_F(ActionPages, TheTargetFieldIsThatOfTheShownKindAfterATabSwitch)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(showActions());
    RQVexoActionSettingView* page = actions();
    ASSERT_NO_FATAL_FAILURE(click(page->applicationBtn()));
    ASSERT_TRUE(waitUntil([&] { return page->selectAppBtn()->isVisible(); }, 10000));
    EXPECT_FALSE(page->actionDetailTF()->isEnabled());

    ASSERT_NO_FATAL_FAILURE(click(controller->appBtn()));
    ASSERT_TRUE(waitUntil([&] { return controller->visiblePage() == adapt(); }, 10000));
    ASSERT_NO_FATAL_FAILURE(showActions());
    EXPECT_EQ(page->actionType(), RQActionTypeWebAddress);
    EXPECT_EQ(RQVexoActionSettingView::btnTitleColor(page->addressBtn()), QColor(0x00, 0x00, 0xFF));
    EXPECT_EQ(page->actionDetailTF()->placeholderText(),
              QStringLiteral("Enter a web address, e.g. https://www.example.com"));
    EXPECT_FALSE(page->selectAppBtn()->isVisible());

    ASSERT_NO_FATAL_FAILURE(typeInto(page->actionNameTF(), QStringLiteral("Wiki"), QStringLiteral("Wiki")));
    ASSERT_NO_FATAL_FAILURE(typeInto(page->actionDetailTF(), QStringLiteral("https://wiki.test"),
                                     QStringLiteral("https://wiki.test")));
    EXPECT_EQ(page->actionNameTF()->text(), QStringLiteral("Wiki"));
    ASSERT_NO_FATAL_FAILURE(click(page->addActionBtn()));
    ASSERT_TRUE(waitUntil([&] { return listed() == QStringList{QStringLiteral("Wiki")}; }, 10000));
    EXPECT_EQ(tips(), nullptr);
    EXPECT_EQ(
        storedRows(),
        (QList<StoredRow>{{QStringLiteral("Wiki"), 0, QStringLiteral("https://wiki.test"), {}, "0/text"}}));
}

// Symbols of the trim set stay while the name is typed; only the ends of the added name
// lose them, and a name of nothing but such symbols and blanks is no name.
TEST_F(ActionPages, TypingKeepsEverySymbolAndANameOfBlanksIsNoName)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(showActions());
    RQVexoActionSettingView* page = actions();

    const QString typed = QStringLiteral("@AC/DC & C++ (live) 2024!");
    ASSERT_NO_FATAL_FAILURE(typeInto(page->actionNameTF(), typed, typed));
    ASSERT_NO_FATAL_FAILURE(typeInto(page->actionDetailTF(), QStringLiteral("https://acdc.test"),
                                     QStringLiteral("https://acdc.test")));
    ASSERT_NO_FATAL_FAILURE(click(page->addActionBtn()));
    ASSERT_TRUE(waitUntil([&] { return listed().size() == 1; }, 10000));
    EXPECT_EQ(storedRows(), (QList<StoredRow>{{QStringLiteral("AC/DC & C++ (live) 2024"),
                                               0,
                                               QStringLiteral("https://acdc.test"),
                                               {},
                                               "0/text"}}));

    for (const QString& name : {QStringLiteral("   "), QStringLiteral("@ ! @"), QStringLiteral("( ) ,")}) {
        ASSERT_NO_FATAL_FAILURE(typeInto(page->actionNameTF(), name, name));
        ASSERT_NO_FATAL_FAILURE(typeInto(page->actionDetailTF(), QStringLiteral("https://x.test"),
                                         QStringLiteral("https://x.test")));
        ASSERT_NO_FATAL_FAILURE(click(page->addActionBtn()));
        EXPECT_TRUE(tipsShown(QStringLiteral("Enter a name and a target to add an action.")))
            << name.toStdString();
        ASSERT_NO_FATAL_FAILURE(pressTips(true));
        EXPECT_EQ(page->actionNameTF()->text(), name);
        page->actionNameTF()->clear();
        page->actionDetailTF()->clear();
    }
    EXPECT_EQ(storedRows().size(), 1);
}

// A typed absolute path of the file kind is the item Browse would give: the same text
// and bookmark. A path or file URL that names nothing is refused with a notice.
TEST_F(ActionPages, ATypedPathIsTheItemAndAMissingOneIsRefused)
{
    const QString file = home.home() + QStringLiteral("/notes.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString folder = home.home() + QStringLiteral("/Projects");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(showActions());
    RQVexoActionSettingView* page = actions();
    ASSERT_NO_FATAL_FAILURE(click(page->fileBtn()));

    // Typed: a file, and a folder written with a slash at its end.
    ASSERT_NO_FATAL_FAILURE(typeInto(page->actionNameTF(), QStringLiteral("notes"), QStringLiteral("notes")));
    ASSERT_NO_FATAL_FAILURE(typeInto(page->actionDetailTF(), file, file));
    ASSERT_NO_FATAL_FAILURE(click(page->addActionBtn()));
    ASSERT_TRUE(waitUntil([&] { return listed().size() == 1; }, 10000));
    // Taken as the item, with no word of a failed bookmark.
    ASSERT_EQ(page->bookmarkErrorWindow(), nullptr);
    EXPECT_EQ(storedRows().first().bookmark, file.toUtf8());
    ASSERT_NO_FATAL_FAILURE(
        typeInto(page->actionNameTF(), QStringLiteral("projects"), QStringLiteral("projects")));
    ASSERT_NO_FATAL_FAILURE(typeInto(page->actionDetailTF(), folder + u'/', folder + u'/'));
    ASSERT_NO_FATAL_FAILURE(click(page->addActionBtn()));
    ASSERT_TRUE(waitUntil([&] { return listed().size() == 2; }, 10000));
    EXPECT_EQ(page->bookmarkErrorWindow(), nullptr);
    EXPECT_EQ(tips(), nullptr);

    // The same items chosen with Browse.
    for (const QString& item : {file, folder}) {
        panel().choices << QUrl::fromLocalFile(item);
        ASSERT_NO_FATAL_FAILURE(click(page->selectAppBtn()));
        ASSERT_TRUE(waitUntil([&] { return !page->actionDetailTF()->text().isEmpty(); }, 10000));
        ASSERT_NO_FATAL_FAILURE(typeInto(page->actionNameTF(), QStringLiteral("browsed ") + item.back(),
                                         QStringLiteral("browsed ") + item.back()));
        ASSERT_NO_FATAL_FAILURE(click(page->addActionBtn()));
        ASSERT_TRUE(waitUntil([&] { return page->actionNameTF()->text().isEmpty(); }, 10000));
    }
    const QList<StoredRow> rows = storedRows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], (StoredRow{QStringLiteral("notes"), 2, QStringLiteral("file://") + file, file.toUtf8(),
                                  "0/text"}));
    EXPECT_EQ(rows[1], (StoredRow{QStringLiteral("projects"), 2, QStringLiteral("file://") + folder + u'/',
                                  folder.toUtf8(), "0/text"}));
    for (int typed : {0, 1}) {
        EXPECT_EQ(rows[typed].url, rows[typed + 2].url);
        EXPECT_EQ(rows[typed].bookmark, rows[typed + 2].bookmark);
    }

    // Names of nothing: a path and a file URL.
    for (const QString& missing :
         {home.home() + QStringLiteral("/gone.txt"),
          QStringLiteral("file://") + home.home() + QStringLiteral("/gone folder/")}) {
        ASSERT_NO_FATAL_FAILURE(
            typeInto(page->actionNameTF(), QStringLiteral("gone"), QStringLiteral("gone")));
        ASSERT_NO_FATAL_FAILURE(typeInto(page->actionDetailTF(), missing, missing));
        ASSERT_NO_FATAL_FAILURE(click(page->addActionBtn()));
        EXPECT_TRUE(
            tipsShown(QStringLiteral("The file or folder does not exist. Enter its full path, starting "
                                     "with / or ~/, or choose it with Browse.")))
            << missing.toStdString();
        EXPECT_EQ(page->bookmarkErrorWindow(), nullptr);
        ASSERT_NO_FATAL_FAILURE(pressTips(true));
        // Nothing is stored and nothing typed is lost.
        EXPECT_EQ(storedRows().size(), 4);
        EXPECT_EQ(listed().size(), 4);
        EXPECT_EQ(page->actionDetailTF()->text(), missing);
        page->actionNameTF()->clear();
        page->actionDetailTF()->clear();
    }
}

// Browse for an application opens in the first applications folder there is, with
// desktop entries listed first and every file as the other choice; the file kind's
// Browse still opens at home with every item.
TEST_F(ActionPages, BrowseForAnApplicationStartsInTheApplicationsFolder)
{
    const DesktopEntries entries(home);
    // The user's applications folder does not exist: the system's is the first there is.
    ASSERT_FALSE(QFileInfo::exists(XdgWorkspace::applicationDirectories().first()));
    const QString mail = entries.addSystem(QStringLiteral("org.vexo.Mail.desktop"), "Name=Vexo Mail\n");
    ASSERT_FALSE(mail.isEmpty());
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(showActions());
    RQVexoActionSettingView* page = actions();

    ASSERT_NO_FATAL_FAILURE(click(page->applicationBtn()));
    ASSERT_TRUE(waitUntil([&] { return page->selectAppBtn()->isVisible(); }, 10000));
    panel().choices << QUrl::fromLocalFile(mail);
    ASSERT_NO_FATAL_FAILURE(click(page->selectAppBtn()));
    ASSERT_TRUE(waitUntil([&] { return panel().runs == 1; }, 10000));
    EXPECT_EQ(panel().starts.last(),
              (OpenPanel::Start{QFileInfo(mail).absolutePath(),
                                {QStringLiteral("Applications (*.desktop)"), QStringLiteral("All files (*)")},
                                {}}));
    // The choice is stored as before: the entry's name.
    ASSERT_TRUE(
        waitUntil([&] { return page->actionDetailTF()->text() == QStringLiteral("Vexo Mail"); }, 10000));

    ASSERT_NO_FATAL_FAILURE(click(page->fileBtn()));
    ASSERT_NO_FATAL_FAILURE(click(page->selectAppBtn()));
    ASSERT_TRUE(waitUntil([&] { return panel().runs == 2; }, 10000));
    EXPECT_EQ(panel().starts.last(), OpenPanel::Start{});
}

// An application chosen with Browse shows in the target field as a value: its name has
// the colour of a typed target, not the faint one of the placeholder, though the field
// takes no typing for that kind.
TEST_F(ActionPages, AnApplicationChosenWithBrowseShowsAsAValue)
{
    const QString gedit =
        DesktopEntries::write(home.data(), QStringLiteral("org.gnome.gedit.desktop"), "Name=gedit\n");
    ASSERT_FALSE(gedit.isEmpty());
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(showActions());
    RQVexoActionSettingView* page = actions();
    QLineEdit* field = page->actionDetailTF();

    // The same name typed as a web address; Tab takes the focus, and so the text cursor,
    // on to the next control.
    ASSERT_NO_FATAL_FAILURE(typeInto(field, QStringLiteral("gedit"), QStringLiteral("gedit")));
    ASSERT_TRUE(keyboard.tapKeysym(XK_Tab));
    ASSERT_TRUE(waitUntil([&] { return !field->hasFocus(); }, 10000));
    FieldLook typed;
    ASSERT_TRUE(waitUntil(
        [&] {
            typed = lookOf(field);
            return distance(typed.ink, typed.ground) > 200;
        },
        10000))
        << "the typed text does not show";

    // The application kind: the placeholder, then the name Browse chose.
    ASSERT_NO_FATAL_FAILURE(click(page->applicationBtn()));
    ASSERT_TRUE(waitUntil([&] { return field->text().isEmpty() && !field->isEnabled(); }, 10000));
    panel().choices << QUrl::fromLocalFile(gedit);
    ASSERT_NO_FATAL_FAILURE(click(page->selectAppBtn()));
    ASSERT_TRUE(waitUntil([&] { return field->text() == QStringLiteral("gedit"); }, 10000));
    FieldLook chosen;
    EXPECT_TRUE(waitUntil(
        [&] {
            chosen = lookOf(field);
            return distance(chosen.ink, typed.ink) <= 48;
        },
        10000))
        << "the chosen name shows in " << chosen.ink.name().toStdString() << " on "
        << chosen.ground.name().toStdString() << ", a typed one in " << typed.ink.name().toStdString()
        << " on " << typed.ground.name().toStdString();
    Screenshots::saveWindow(controller.get(), QStringLiteral("actions-browsed-application"));
}

// A file that is not a database: the empty list and a failed add say the database is
// damaged and where it is, the add keeps what was typed, and the file stays as it was.
TEST_F(ActionPages, ADamagedDatabaseIsReportedAndKeptAsItIs)
{
    const QByteArray damaged = QByteArray("not a database\n").repeated(64);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(RQActionStore::databasePath()).absolutePath()));
    {
        QFile f(RQActionStore::databasePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(damaged), damaged.size());
    }
    auto bytes = [] {
        QFile f(RQActionStore::databasePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    };
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(showActions());
    RQVexoActionSettingView* page = actions();
    const QString notice = QStringLiteral("The action database is damaged:\n%1\nMove this file elsewhere or "
                                          "delete it; the next action you add starts a new database.")
                               .arg(RQActionStore::databasePath());
    QLabel* empty = page->noActionTipsTF();
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), notice);
    EXPECT_GE(empty->height(), empty->heightForWidth(empty->width()));

    ASSERT_NO_FATAL_FAILURE(typeInto(page->actionNameTF(), QStringLiteral("Docs"), QStringLiteral("Docs")));
    ASSERT_NO_FATAL_FAILURE(typeInto(page->actionDetailTF(), QStringLiteral("https://docs.test"),
                                     QStringLiteral("https://docs.test")));
    ASSERT_NO_FATAL_FAILURE(click(page->addActionBtn()));
    EXPECT_TRUE(tipsShown(notice));
    EXPECT_EQ(page->actionNameTF()->text(), QStringLiteral("Docs"));
    EXPECT_EQ(page->actionDetailTF()->text(), QStringLiteral("https://docs.test"));
    EXPECT_EQ(listed(), QStringList());
    EXPECT_EQ(empty->text(), notice);
    ASSERT_NO_FATAL_FAILURE(pressTips(true));
    EXPECT_EQ(bytes(), damaged);
}

// Files and folders whose names hold "%", escapes, "#", "?", blanks or Chinese, chosen
// on the page, are each opened by the assistant as exactly that item, also where the
// name with its escapes removed names another item that exists.
TEST_F(ActionPages, EachFileChosenOnThePageIsTheOneTheAssistantOpens)
{
    struct Case
    {
        QString name;  // the action's name, typed
        QString item;  // below the folder; a folder when it ends in "/"
        QString decoy; // what the name gives with its escapes removed, made too
    };
    const QList<Case> cases = {
        {QStringLiteral("done"), QStringLiteral("100% done.txt"), QString()},
        {QStringLiteral("escaped"), QStringLiteral("a%41b.txt"), QStringLiteral("aAb.txt")},
        {QStringLiteral("percent"), QStringLiteral("%25.txt"), QStringLiteral("%.txt")},
        {QStringLiteral("hash"), QStringLiteral("#1 list.txt"), QString()},
        {QStringLiteral("question"), QStringLiteral("why?.txt"), QString()},
        {QStringLiteral("blanks"), QStringLiteral("my  notes .txt"), QString()},
        {QStringLiteral("chinese"), QStringLiteral("项目笔记 50%.txt"), QString()},
        {QStringLiteral("plans"), QStringLiteral("plans%20 2026/"), QStringLiteral("plans  2026/")},
    };
    const QString folder = home.home() + QStringLiteral("/Files");
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto make = [&](const QString& item) {
        const QString path = folder + u'/' + item;
        if (item.endsWith(u'/'))
            return QDir().mkpath(path);
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(make(c.item)) << c.item.toStdString();
        if (!c.decoy.isEmpty()) {
            ASSERT_TRUE(make(c.decoy)) << c.decoy.toStdString();
        }
    }

    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(showActions());
    RQVexoActionSettingView* page = actions();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case& c = cases.at(i);
        ASSERT_NO_FATAL_FAILURE(click(page->fileBtn()));
        ASSERT_TRUE(waitUntil([&] { return page->selectAppBtn()->isVisible(); }, 10000));
        panel().choices << QUrl::fromLocalFile(folder + u'/' + c.item);
        ASSERT_NO_FATAL_FAILURE(click(page->selectAppBtn()));
        ASSERT_TRUE(waitUntil([&] { return !page->actionDetailTF()->text().isEmpty(); }, 10000));
        ASSERT_NO_FATAL_FAILURE(typeInto(page->actionNameTF(), c.name, c.name));
        ASSERT_NO_FATAL_FAILURE(click(page->addActionBtn()));
        ASSERT_TRUE(waitUntil([&] { return listed().size() == i + 1; }, 10000)) << c.item.toStdString();
    }

    auto& workspace = *static_cast<FakeWorkspace*>(platform->workspace.get());
    for (const Case& c : cases) {
        workspace.requests.clear();
        EXPECT_FALSE(controller->openActionWithName(c.name)) << c.name.toStdString();
        ASSERT_TRUE(drainMainQueue(*platform->mainQueue));
        ASSERT_EQ(workspace.requests.size(), 1) << workspace.requests.join(u'\n').toStdString();
        const QString request = workspace.requests.first();
        ASSERT_TRUE(request.startsWith(QStringLiteral("openFile "))) << request.toStdString();
        const QString opened = QFileInfo(request.mid(9)).canonicalFilePath();
        EXPECT_EQ(opened, QFileInfo(folder + u'/' + c.item).canonicalFilePath())
            << c.item.toStdString() << " opened as " << request.toStdString();
    }
}

TEST_F(ActionPages, AppAdaptListsTheDesktopEntriesAndUpdates)
{
    const DesktopEntries entries(home);
    ASSERT_TRUE(entries.addShownAndHidden());

    ASSERT_NO_FATAL_FAILURE(open(std::make_unique<XdgWorkspace>()));
    ASSERT_NO_FATAL_FAILURE(click(controller->appBtn()));
    ASSERT_TRUE(waitUntil([&] { return controller->visiblePage() == adapt(); }, 10000));
    RQAIAdaptView* page = adapt();
    auto shown = [&] {
        QStringList out;
        for (int row = 0; row < page->appListTableView()->rowCount(); ++row)
            if (auto* c = qobject_cast<RQAIAdaptCell*>(page->appListTableView()->cellWidget(row, 0)))
                out << c->appNameTF()->text();
        return out;
    };
    EXPECT_EQ(shown(), QStringList({QStringLiteral("Vexo Mail"), QStringLiteral("Vexo Notes")}));
    EXPECT_EQ(page->appNumberTF()->text(), RQAIAdaptView::appNumberRichText(2));
    EXPECT_TRUE(page->appNumberTF()->text().contains(QStringLiteral("Found ")));

    ASSERT_FALSE(entries.addUser(QStringLiteral("org.vexo.Calc.desktop"), "Name=Vexo Calc\n").isEmpty());
    ASSERT_NO_FATAL_FAILURE(click(page->updateBtn()));
    ASSERT_TRUE(waitUntil([&] { return page->numWindow() && page->numWindow()->isVisible(); }, 10000));
    EXPECT_EQ(page->numWindow()->text(), QStringLiteral("The list is up to date: 3 applications found."));
    EXPECT_EQ(shown(), QStringList({QStringLiteral("Vexo Calc"), QStringLiteral("Vexo Mail"),
                                    QStringLiteral("Vexo Notes")}));
    QPointer<RQAppAdaptWindowController> notice = page->numWindow();
    ASSERT_TRUE(waitUntil([&] { return notice->windowHandle()->isExposed(); }, 10000));
    ASSERT_NO_FATAL_FAILURE(click(notice->findChild<QPushButton*>(QStringLiteral("closeBtn"))));
    EXPECT_TRUE(waitUntil([&] { return notice.isNull(); }, 10000));
}

// A target chosen with Browse belongs to its kind. The page's set-up (another tab, then
// back) puts the kind back to web address: a target chosen or typed for another kind
// that is no web address goes, a typed web address stays, and Add with a name alone
// gets the empty-target notice instead of storing a web address named like the
// application.
TEST_F(ActionPages, ATargetOfAnotherKindGoesWhenTheKindIsReset)
{
    const QString gedit =
        DesktopEntries::write(home.data(), QStringLiteral("org.gnome.gedit.desktop"), "Name=gedit\n");
    ASSERT_FALSE(gedit.isEmpty());
    const QString file = home.home() + QStringLiteral("/todo.txt");
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(showActions());
    RQVexoActionSettingView* page = actions();
    const auto leaveAndComeBack = [&] {
        ASSERT_NO_FATAL_FAILURE(click(controller->appBtn()));
        ASSERT_TRUE(waitUntil([&] { return controller->visiblePage() == adapt(); }, 10000));
        ASSERT_NO_FATAL_FAILURE(showActions());
        ASSERT_EQ(page->actionType(), RQActionTypeWebAddress);
    };

    struct Case
    {
        const char* what;
        QPushButton* kind;
        std::optional<QUrl> browsed; // else typed
        QString text;                // what the field shows before the switch
        QString kept;                // what it shows after it
    };
    const QList<Case> cases = {
        {"an application chosen", page->applicationBtn(), QUrl::fromLocalFile(gedit), QStringLiteral("gedit"),
         QString()},
        {"a file chosen", page->fileBtn(), QUrl::fromLocalFile(file), QStringLiteral("file://") + file,
         QString()},
        {"a path typed", page->fileBtn(), std::nullopt, file, QString()},
        {"a web address typed", page->addressBtn(), std::nullopt, QStringLiteral("www.example.com"),
         QStringLiteral("www.example.com")},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(click(c.kind));
        if (c.browsed) {
            panel().choices << *c.browsed;
            ASSERT_NO_FATAL_FAILURE(click(page->selectAppBtn()));
            ASSERT_TRUE(waitUntil([&] { return page->actionDetailTF()->text() == c.text; }, 10000))
                << c.what << ": " << page->actionDetailTF()->text().toStdString();
        } else {
            ASSERT_NO_FATAL_FAILURE(typeInto(page->actionDetailTF(), c.text, c.text));
        }
        ASSERT_NO_FATAL_FAILURE(leaveAndComeBack());
        EXPECT_EQ(page->actionDetailTF()->text(), c.kept) << c.what;
        EXPECT_TRUE(page->actionDetailTF()->isEnabled()) << c.what;
        page->actionDetailTF()->clear();
    }

    // The road of a new user: Application, Browse, gedit, another tab, back, a name, Add.
    ASSERT_NO_FATAL_FAILURE(click(page->applicationBtn()));
    panel().choices << QUrl::fromLocalFile(gedit);
    ASSERT_NO_FATAL_FAILURE(click(page->selectAppBtn()));
    ASSERT_TRUE(waitUntil([&] { return page->actionDetailTF()->text() == QStringLiteral("gedit"); }, 10000));
    ASSERT_NO_FATAL_FAILURE(leaveAndComeBack());
    ASSERT_NO_FATAL_FAILURE(
        typeInto(page->actionNameTF(), QStringLiteral("Gedit2"), QStringLiteral("Gedit2")));
    ASSERT_NO_FATAL_FAILURE(click(page->addActionBtn()));
    EXPECT_TRUE(tipsShown(QStringLiteral("Enter a name and a target to add an action.")));
    ASSERT_NO_FATAL_FAILURE(pressTips(true));
    EXPECT_EQ(storedRows(), QList<StoredRow>());
}

// A file or folder target is an absolute path, a path below home written with "~/", or
// a file URL whose path (with its escapes removed where only that names an item)
// exists. A relative path is refused even where it would name an item from the
// current folder, and no warning box appears; what is added opens as that item.
TEST_F(ActionPages, OnlyPathsFromTheRootOrHomeAndFileUrlsNameAFile)
{
    ASSERT_TRUE(QDir().mkpath(home.home() + QStringLiteral("/Docs")));
    const QString plain = home.home() + QStringLiteral("/Docs/plain.txt");
    const QString spaced = home.home() + QStringLiteral("/My Doc.txt");
    for (const QString& path : {plain, spaced}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // "Docs/plain.txt" names an item from here.
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(home.home()));
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(showActions());
    RQVexoActionSettingView* page = actions();
    ASSERT_NO_FATAL_FAILURE(click(page->fileBtn()));

    for (const QString& refused :
         {QStringLiteral("nosuch/thing.txt"), QStringLiteral("Docs/plain.txt"),
          QStringLiteral("~nobody/Docs/plain.txt"), QStringLiteral("~/Docs/gone.txt"),
          QStringLiteral("file://") + home.home() + QStringLiteral("/My%20Gone.txt")}) {
        ASSERT_NO_FATAL_FAILURE(refusesTyped(
            refused,
            QStringLiteral("The file or folder does not exist. Enter its full path, starting with / or "
                           "~/, or choose it with Browse.")));
    }
    EXPECT_EQ(storedRows(), QList<StoredRow>());

    struct Added
    {
        QString name;
        QString typed;
        QString item;
    };
    const QList<Added> added = {
        {QStringLiteral("plain"), QStringLiteral("~/Docs/plain.txt"), plain},
        {QStringLiteral("spaced"), QStringLiteral("file://") + home.home() + QStringLiteral("/My%20Doc.txt"),
         spaced},
    };
    for (const Added& a : added)
        ASSERT_NO_FATAL_FAILURE(addsTyped(a.name, a.typed));
    ASSERT_TRUE(QDir::setCurrent(cwd));
    // Stored as Browse stores the item, and opened as that item.
    EXPECT_EQ(
        storedRows(),
        (QList<StoredRow>{
            {QStringLiteral("plain"), 2, QStringLiteral("file://") + plain, plain.toUtf8(), "0/text"},
            {QStringLiteral("spaced"), 2, QStringLiteral("file://") + spaced, spaced.toUtf8(), "0/text"}}));
    for (const Added& a : added) {
        const QStringList requests = openedFor(a.name);
        ASSERT_EQ(requests.size(), 1) << requests.join(u'\n').toStdString();
        EXPECT_EQ(QFileInfo(requests.first().mid(9)).canonicalFilePath(),
                  QFileInfo(a.item).canonicalFilePath())
            << requests.first().toStdString();
    }
}

// The assistant matches names by their letters, marks and digits, in NFKC and case
// folded: a name that is the same to it as a stored one is refused, whatever blanks,
// case, punctuation, full-width letters or combining accents tell them apart on the
// page; blanks at the ends go, Unicode blanks too, and control characters anywhere.
// Every action that is added is then the one the assistant opens for its own name.
TEST_F(ActionPages, NamesTheAssistantCannotTellApartAreRefused)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(showActions());
    const QString repeated =
        QStringLiteral("An action with this name already exists. Please choose another name.");

    struct Pair
    {
        QString stored;
        QList<QString> refused;
    };
    const QList<Pair> pairs = {
        {QStringLiteral("Home"),
         {QStringLiteral("Home "), QStringLiteral(" Home"), QStringLiteral("HOME"), QStringLiteral("Home."),
          QStringLiteral("\u3000Home\u00A0"), QStringLiteral("h-o-m-e")}},
        {QStringLiteral("Team Wiki"), {QStringLiteral("team-wiki"), QStringLiteral("TeamWiki!?")}},
        {QStringLiteral("我的 笔记"), {QStringLiteral("我的笔记。")}},
        // One letter written as one character or as a letter and a combining accent;
        // full-width letters.
        {QStringLiteral("Caf\u00E9"), {QStringLiteral("Cafe\u0301"), QStringLiteral("CAFE\u0301")}},
        {QStringLiteral("Example"), {QStringLiteral("\uFF25\uFF58\uFF41\uFF4D\uFF50\uFF4C\uFF45")}},
    };
    qsizetype stored = 0;
    for (const Pair& p : pairs) {
        ASSERT_NO_FATAL_FAILURE(addTyped(p.stored, QStringLiteral("https://%1.example.test").arg(stored)));
        ASSERT_TRUE(waitUntil([&] { return storedRows().size() == stored + 1; }, 10000))
            << p.stored.toStdString();
        ++stored;
        for (const QString& name : p.refused) {
            ASSERT_NO_FATAL_FAILURE(addTyped(name, QStringLiteral("https://other.example.test")));
            EXPECT_TRUE(tipsShown(repeated)) << name.toStdString();
            ASSERT_NO_FATAL_FAILURE(pressTips(true));
            EXPECT_EQ(storedRows().size(), stored) << name.toStdString();
        }
    }
    // Names the assistant tells apart are added; blanks at the ends are not kept.
    for (const QString& name :
         {QStringLiteral("Home 2"), QStringLiteral("Homes"), QStringLiteral("\u3000Docs ")}) {
        ASSERT_NO_FATAL_FAILURE(addTyped(name, QStringLiteral("https://%1.example.test").arg(stored)));
        ASSERT_TRUE(waitUntil([&] { return storedRows().size() == stored + 1; }, 10000))
            << name.toStdString();
        ++stored;
    }
    // A pasted name loses its tabs and line breaks, inside it too.
    RQVexoActionSettingView* page = actions();
    page->actionNameTF()->clear();
    page->actionDetailTF()->clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("\tRoad\tMap\r\n"));
    ASSERT_NO_FATAL_FAILURE(click(page->actionNameTF()));
    page->actionNameTF()->paste();
    ASSERT_EQ(page->actionNameTF()->text(), QStringLiteral("\tRoad\tMap\r\n"));
    ASSERT_NO_FATAL_FAILURE(typeInto(page->actionDetailTF(), QStringLiteral("https://road.example.test"),
                                     QStringLiteral("https://road.example.test")));
    ASSERT_NO_FATAL_FAILURE(click(page->addActionBtn()));
    ASSERT_TRUE(waitUntil([&] { return storedRows().size() == stored + 1; }, 10000));
    QStringList names;
    for (const StoredRow& row : storedRows())
        names << row.name;
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("Home"), QStringLiteral("Team Wiki"), QStringLiteral("我的 笔记"),
                           QStringLiteral("Caf\u00E9"), QStringLiteral("Example"), QStringLiteral("Home 2"),
                           QStringLiteral("Homes"), QStringLiteral("Docs"), QStringLiteral("RoadMap")}));

    for (const StoredRow& row : storedRows())
        EXPECT_EQ(openedFor(row.name), QStringList{QStringLiteral("openURL ") + row.url})
            << row.name.toStdString();
    // The assistant asked for a look-alike opens the stored action.
    const struct
    {
        QString asked;
        int row;
    } lookAlikes[] = {{QStringLiteral("cafe\u0301"), 3},
                      {QStringLiteral("\uFF45\uFF58\uFF41\uFF4D\uFF50\uFF4C\uFF45"), 4}};
    for (const auto& l : lookAlikes)
        EXPECT_EQ(openedFor(l.asked), QStringList{QStringLiteral("openURL ") + storedRows().at(l.row).url})
            << l.asked.toStdString();
}

// Browse for an application opens the real file dialog in the system's applications
// folder, the last data folder that has one, with the user's own applications folder in
// its sidebar: a click there lists the user's entries, and the one chosen gives its name.
TEST_F(ActionPages, BrowseForAnApplicationOpensTheSystemsFolderWithTheUsersInTheSidebar)
{
    const DesktopEntries entries(home);
    const QString notes = entries.addUser(QStringLiteral("org.vexo.Notes.desktop"), "Name=Vexo Notes\n");
    ASSERT_FALSE(entries.addUser(QStringLiteral("org.vexo.Calc.desktop"), "Name=Vexo Calc\n").isEmpty());
    const QString mail = entries.addSystem(QStringLiteral("org.vexo.Mail.desktop"), "Name=Vexo Mail\n");
    ASSERT_FALSE(notes.isEmpty());
    ASSERT_FALSE(mail.isEmpty());
    // Another data folder with applications comes before the system's.
    QTemporaryDir local;
    ASSERT_FALSE(DesktopEntries::write(local.path(), QStringLiteral("org.vexo.Local.desktop"), "Name=Local\n")
                     .isEmpty());
    const QString system = QFileInfo(mail).absolutePath();
    const QString user = QFileInfo(notes).absolutePath();
    qputenv("XDG_DATA_DIRS", (local.path() + u':' + QFileInfo(system).absolutePath()).toUtf8());

    ASSERT_NO_FATAL_FAILURE(open({}, std::make_unique<QFileDialogOpenPanel>()));
    ASSERT_NO_FATAL_FAILURE(showActions());
    RQVexoActionSettingView* page = actions();
    ASSERT_NO_FATAL_FAILURE(click(page->applicationBtn()));
    ASSERT_TRUE(waitUntil([&] { return page->selectAppBtn()->isVisible(); }, 10000));

    // The dialog runs modally inside the click; it is answered from the event loop, as a
    // user would: the sidebar, the entry and the Open button, clicked through XTest. Each
    // click waits until its list has settled, and what it did is checked before the next.
    QString startFolder;
    QList<QUrl> sidebar;
    QString entered;   // the folder the sidebar's click opened
    QStringList shown; // the entries listed there, in the list's order
    QString picked;    // what the entry's click put in the file name field
    int step = 0;
    QTimer poll;
    QDeadlineTimer deadline(60000);
    QPointer<QFileDialog> dialog;
    std::unique_ptr<SettledListing> places;
    std::unique_ptr<SettledListing> listing;
    bool seen = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!dialog && !seen) {
            dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            seen = !dialog.isNull();
        }
        if (!dialog || !dialog->windowHandle() || !dialog->windowHandle()->isExposed())
            return;
        if (deadline.hasExpired()) {
            dialog->reject();
            return;
        }
        auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
        auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!view || !list || !name)
            return;
        if (!places) {
            // Before the user's folder is opened: its listing is watched from its first row.
            places = std::make_unique<SettledListing>(view);
            listing = std::make_unique<SettledListing>(list);
        }
        switch (step) {
        case 0: {
            startFolder = dialog->directory().absolutePath();
            sidebar = dialog->sidebarUrls();
            if (!places->settled())
                return;
            const QModelIndexList found = view->model()->match(
                view->model()->index(0, 0), Qt::UserRole + 1, QUrl::fromLocalFile(user), 1, Qt::MatchExactly);
            const std::optional<QPoint> at = found.isEmpty() ? std::nullopt : places->placeOf(found.first());
            if (!at) {
                dialog->reject();
                return;
            }
            pointer.click(*at);
            step = 1;
            return;
        }
        case 1: {
            if (dialog->directory().absolutePath() == startFolder)
                return;
            entered = dialog->directory().absolutePath();
            if (entered != user) {
                dialog->reject();
                return;
            }
            if (!listing->settled() || listing->rows().size() < 2)
                return;
            shown = listing->rows();
            const std::optional<QPoint> at =
                listing->placeOf(listing->rowShowing(QStringLiteral("org.vexo.Notes.desktop")));
            if (!at) {
                dialog->reject();
                return;
            }
            pointer.click(*at);
            step = 2;
            return;
        }
        case 2: {
            if (name->text().isEmpty())
                return;
            picked = name->text();
            auto* box = dialog->findChild<QDialogButtonBox*>();
            QPushButton* openButton = box ? box->button(QDialogButtonBox::Open) : nullptr;
            if (picked != QStringLiteral("org.vexo.Notes.desktop") || !openButton) {
                dialog->reject();
                return;
            }
            if (!openButton->isEnabled())
                return;
            pointer.click(openButton->mapToGlobal(openButton->rect().center()));
            step = 3;
            return;
        }
        default:
            return;
        }
    });
    poll.start(50);
    ASSERT_NO_FATAL_FAILURE(click(page->selectAppBtn()));
    // The dialog has come and gone: chosen at the last step, or given up before it.
    ASSERT_TRUE(waitUntil([&] { return seen && !dialog; }, 60000)) << "step " << step;
    poll.stop();
    EXPECT_EQ(step, 3);

    EXPECT_EQ(startFolder, system);
    EXPECT_TRUE(sidebar.contains(QUrl::fromLocalFile(user)));
    EXPECT_EQ(entered, user);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("org.vexo.Calc.desktop"),
                                  QStringLiteral("org.vexo.Notes.desktop")}));
    EXPECT_EQ(picked, QStringLiteral("org.vexo.Notes.desktop"));
    EXPECT_TRUE(
        waitUntil([&] { return page->actionDetailTF()->text() == QStringLiteral("Vexo Notes"); }, 10000))
        << page->actionDetailTF()->text().toStdString();
}

// A database that can be read but not written, and one that is damaged: the notice of a
// failed add or delete says which, with the file's path, in the interface language.
TEST_F(ActionPages, AReadOnlyOrDamagedDatabaseSaysWhichAndWhere)
{
    ASSERT_TRUE(RQActionStore::insertAction(
        RQActionModel(QStringLiteral("a"), RQActionTypeWebAddress, QStringLiteral("https://x.test/a"))));
    // A write version above 2 in the file's header: SQLite reads the file and writes nothing.
    {
        QFile f(RQActionStore::databasePath());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(18));
        ASSERT_EQ(f.write("\x03", 1), 1);
    }
    RQChangeLanguage::setUserLanguage(QStringLiteral("zh-Hans"));
    const QString readOnly = RQChangeLanguage::localizedString(
                                 QStringLiteral("foundation_app_actionSetting_actionDatabaseReadOnlyTips"))
                                 .replace(QStringLiteral("%@"), RQActionStore::databasePath());
    ASSERT_TRUE(readOnly.contains(QStringLiteral("无法写入")));
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(showActions());
    RQVexoActionSettingView* page = actions();
    ASSERT_EQ(listed(), QStringList{QStringLiteral("a")});

    ASSERT_NO_FATAL_FAILURE(typeInto(page->actionNameTF(), QStringLiteral("Docs"), QStringLiteral("Docs")));
    ASSERT_NO_FATAL_FAILURE(typeInto(page->actionDetailTF(), QStringLiteral("https://docs.test"),
                                     QStringLiteral("https://docs.test")));
    ASSERT_NO_FATAL_FAILURE(click(page->addActionBtn()));
    EXPECT_TRUE(tipsShown(readOnly)) << (tips() ? tips()->text().toStdString() : std::string());
    ASSERT_NO_FATAL_FAILURE(pressTips(true));
    EXPECT_EQ(page->actionNameTF()->text(), QStringLiteral("Docs"));

    ASSERT_NO_FATAL_FAILURE(markRow(1));
    ASSERT_NO_FATAL_FAILURE(click(page->deleteBtn()));
    ASSERT_TRUE(waitUntil([&] { return tips() && tips()->isVisible(); }, 10000));
    ASSERT_NO_FATAL_FAILURE(click(tips()->sureBtn()));
    EXPECT_TRUE(tipsShown(readOnly)) << (tips() ? tips()->text().toStdString() : std::string());
    ASSERT_NO_FATAL_FAILURE(pressTips(true));
    EXPECT_EQ(listed(), QStringList{QStringLiteral("a")});
    EXPECT_EQ(storedRows().size(), 1);

    // The same file damaged: the notice says so.
    {
        QFile f(RQActionStore::databasePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_GT(f.write(QByteArray("not a database\n").repeated(64)), 0);
    }
    const QString damaged = RQChangeLanguage::localizedString(
                                QStringLiteral("foundation_app_actionSetting_actionDatabaseDamagedTips"))
                                .replace(QStringLiteral("%@"), RQActionStore::databasePath());
    ASSERT_TRUE(damaged.contains(QStringLiteral("已损坏")));
    ASSERT_NO_FATAL_FAILURE(click(page->addActionBtn()));
    EXPECT_TRUE(tipsShown(damaged)) << (tips() ? tips()->text().toStdString() : std::string());
    ASSERT_NO_FATAL_FAILURE(pressTips(true));
}

// A marked row that another program deleted meanwhile, or the whole database gone: the
// delete says it was deleted already, in the interface language, and the list shows
// what the database holds, a row the other program added among it.
TEST_F(ActionPages, DeletingARowThatIsAlreadyGoneSaysSoAndShowsTheStoredList)
{
    RQChangeLanguage::setUserLanguage(QStringLiteral("ja"));
    const QString gone = RQChangeLanguage::localizedString(
        QStringLiteral("foundation_app_actionSetting_actionDeleteGoneTips"));
    ASSERT_TRUE(gone.contains(QStringLiteral("すでに"))) << gone.toStdString();
    const auto elsewhere = [](const QString& statement) {
        bool ran = false;
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test.other"));
            db.setDatabaseName(RQActionStore::databasePath());
            ran = db.open() && QSqlQuery(db).exec(statement);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("test.other"));
        return ran;
    };
    struct Case
    {
        const char* what;
        std::function<bool()> meanwhile; // what another program does while the prompt is up
        QStringList listed;              // what the page shows after
    };
    const QList<Case> cases = {
        {"the row removed, another added",
         [&] {
             return elsewhere(QStringLiteral("DELETE FROM RQActionModel WHERE name = 'a'")) &&
                    elsewhere(
                        QStringLiteral("INSERT INTO RQActionModel (name, type, url, bookmark, selected) "
                                       "VALUES ('c', 0, 'https://x.test/c', NULL, 0)"));
         },
         {QStringLiteral("b"), QStringLiteral("c")}},
        {"the database removed", [] { return QFile::remove(RQActionStore::databasePath()); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(RQActionStore::databasePath());
        for (const char* name : {"a", "b"})
            ASSERT_TRUE(
                RQActionStore::insertAction(RQActionModel(QString::fromLatin1(name), RQActionTypeWebAddress,
                                                          QStringLiteral("https://x.test/") + name)));
        ASSERT_NO_FATAL_FAILURE(open());
        ASSERT_NO_FATAL_FAILURE(showActions());
        RQVexoActionSettingView* page = actions();
        ASSERT_EQ(listed(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        ASSERT_NO_FATAL_FAILURE(markRow(1));
        ASSERT_NO_FATAL_FAILURE(click(page->deleteBtn()));
        ASSERT_TRUE(waitUntil([&] { return tips() && tips()->isVisible(); }, 10000));
        ASSERT_TRUE(c.meanwhile());
        ASSERT_NO_FATAL_FAILURE(click(tips()->sureBtn()));
        EXPECT_TRUE(tipsShown(gone)) << (tips() ? tips()->text().toStdString() : std::string());
        EXPECT_EQ(listed(), c.listed);
        EXPECT_EQ(page->noActionTipsTF()->isVisible(), c.listed.isEmpty());
        ASSERT_NO_FATAL_FAILURE(pressTips(true));
        EXPECT_EQ(listed(), c.listed);
        controller.reset();
    }
}

// A desktop entry that App Adapt does not list is refused as no application: chosen
// with Browse, or made so between Browse and Add (an entry outside the applications
// folders, taken as its file URL). One that it lists is taken by its name.
TEST_F(ActionPages, BrowseAndAddTakeOnlyTheEntriesAppAdaptLists)
{
    const DesktopEntries entries(home);
    qunsetenv("XDG_CURRENT_DESKTOP");
    const QString kde =
        entries.addSystem(QStringLiteral("onlykde.desktop"), "Name=Only KDE\nOnlyShowIn=KDE;\n");
    const QString helper =
        entries.addUser(QStringLiteral("org.vexo.Helper.desktop"), "Name=Vexo Helper\nNoDisplay=true\n");
    const QString mail = entries.addSystem(QStringLiteral("org.vexo.Mail.desktop"), "Name=Vexo Mail\n");
    const QString tool = DesktopEntries::write(home.home() + QStringLiteral("/Desktop"),
                                               QStringLiteral("tool.desktop"), "Name=Vexo Tool\n");
    ASSERT_FALSE(kde.isEmpty());
    ASSERT_FALSE(helper.isEmpty());
    ASSERT_FALSE(mail.isEmpty());
    ASSERT_FALSE(tool.isEmpty());
    const QString invalid =
        QStringLiteral("This is not an application that the voice assistant can open. Choose "
                       "an application's entry (a .desktop file) with Browse.");

    ASSERT_NO_FATAL_FAILURE(open(std::make_unique<XdgWorkspace>()));
    ASSERT_NO_FATAL_FAILURE(click(controller->appBtn()));
    ASSERT_TRUE(waitUntil([&] { return controller->visiblePage() == adapt(); }, 10000));
    QStringList adapted;
    for (int row = 0; row < adapt()->appListTableView()->rowCount(); ++row)
        if (auto* c = qobject_cast<RQAIAdaptCell*>(adapt()->appListTableView()->cellWidget(row, 0)))
            adapted << c->appNameTF()->text();
    ASSERT_EQ(adapted, QStringList{QStringLiteral("Vexo Mail")});

    ASSERT_NO_FATAL_FAILURE(showActions());
    RQVexoActionSettingView* page = actions();
    ASSERT_NO_FATAL_FAILURE(click(page->applicationBtn()));
    ASSERT_TRUE(waitUntil([&] { return page->selectAppBtn()->isVisible(); }, 10000));
    for (const QString& entry : {kde, helper}) {
        SCOPED_TRACE(entry.toStdString());
        panel().choices << QUrl::fromLocalFile(entry);
        ASSERT_NO_FATAL_FAILURE(click(page->selectAppBtn()));
        EXPECT_TRUE(tipsShown(invalid)) << (tips() ? tips()->text().toStdString() : std::string());
        ASSERT_NO_FATAL_FAILURE(pressTips(true));
        EXPECT_EQ(page->actionDetailTF()->text(), QString());
    }

    panel().choices << QUrl::fromLocalFile(tool);
    ASSERT_NO_FATAL_FAILURE(click(page->selectAppBtn()));
    ASSERT_TRUE(waitUntil(
        [&] { return page->actionDetailTF()->text() == QUrl::fromLocalFile(tool).toString(); }, 10000))
        << page->actionDetailTF()->text().toStdString();
    ASSERT_FALSE(DesktopEntries::write(home.home() + QStringLiteral("/Desktop"),
                                       QStringLiteral("tool.desktop"), "Name=Vexo Tool\nOnlyShowIn=KDE;\n")
                     .isEmpty());
    ASSERT_NO_FATAL_FAILURE(typeInto(page->actionNameTF(), QStringLiteral("Tool"), QStringLiteral("Tool")));
    ASSERT_NO_FATAL_FAILURE(click(page->addActionBtn()));
    EXPECT_TRUE(tipsShown(invalid)) << (tips() ? tips()->text().toStdString() : std::string());
    ASSERT_NO_FATAL_FAILURE(pressTips(true));
    EXPECT_EQ(storedRows(), QList<StoredRow>());

    panel().choices << QUrl::fromLocalFile(mail);
    ASSERT_NO_FATAL_FAILURE(click(page->selectAppBtn()));
    ASSERT_TRUE(
        waitUntil([&] { return page->actionDetailTF()->text() == QStringLiteral("Vexo Mail"); }, 10000))
        << page->actionDetailTF()->text().toStdString();
}

// A web address target is an http or https address, or a host name with or without a
// path; anything else is refused with a notice and nothing stored. What is added is
// stored as typed, and the assistant opens each as an http or https address.
TEST_F(ActionPages, AWebAddressIsAnHttpAddressOrAHostName)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(showActions());
    for (const QString& refused : {QStringLiteral("javascript:alert(1)"),
                                   QStringLiteral("file:///etc/shadow"), QStringLiteral("not a url at all"),
                                   QStringLiteral("mailto:me@example.com"), QStringLiteral("gedit")}) {
        ASSERT_NO_FATAL_FAILURE(refusesTyped(
            refused, QStringLiteral("This is not a web address. Enter an address that begins with "
                                    "http:// or https://, or a host name such as www.example.com.")));
    }
    EXPECT_EQ(storedRows(), QList<StoredRow>());

    struct Added
    {
        QString name;
        QString typed;
        QString opened;
    };
    const QList<Added> added = {
        {QStringLiteral("secure"), QStringLiteral("https://example.com/a"),
         QStringLiteral("https://example.com/a")},
        {QStringLiteral("plain"), QStringLiteral("HTTP://Example.com"), QStringLiteral("http://example.com")},
        {QStringLiteral("www"), QStringLiteral("www.example.com"), QStringLiteral("http:www.example.com")},
        {QStringLiteral("docs"), QStringLiteral("example.com/docs"),
         QStringLiteral("https://example.com/docs")},
    };
    for (const Added& a : added)
        ASSERT_NO_FATAL_FAILURE(addsTyped(a.name, a.typed));
    const QList<StoredRow> rows = storedRows();
    ASSERT_EQ(rows.size(), added.size());
    for (qsizetype i = 0; i < added.size(); ++i) {
        EXPECT_EQ(rows[i], (StoredRow{added[i].name, 0, added[i].typed, {}, "0/text"}));
        EXPECT_EQ(openedFor(added[i].name), QStringList{QStringLiteral("openURL ") + added[i].opened})
            << added[i].typed.toStdString();
    }
}

// Typed targets of both kinds that are typed: internationalised host names whatever
// their top-level domain, and file URLs in every form that names a local file, are
// stored (a file URL as Browse stores its item) and opened by the assistant as what they
// name; a user part in an address, and a file URL of another host, are refused with the
// kind's notice and store nothing.
TEST_F(ActionPages, TypedTargetsAreTakenForWhatTheyName)
{
    const QString notes = home.home() + QStringLiteral("/notes.txt");
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(showActions());
    RQVexoActionSettingView* page = actions();
    const QString notWeb = QStringLiteral("This is not a web address. Enter an address that begins with "
                                          "http:// or https://, or a host name such as www.example.com.");
    const QString noFile = QStringLiteral("The file or folder does not exist. Enter its full path, starting "
                                          "with / or ~/, or choose it with Browse.");
    struct Case
    {
        QPushButton* kind;
        QString typed;
        QString notice; // empty: added
        QString stored;
        QString opened;
    };
    const QString fileUrl = QStringLiteral("file://") + notes;
    const QString openNotes = QStringLiteral("openFile ") + notes;
    const QList<Case> cases = {
        {page->addressBtn(),
         QStringLiteral("m\u00FCnchen.berlin"),
         {},
         QStringLiteral("m\u00FCnchen.berlin"),
         QStringLiteral("openURL https://xn--mnchen-3ya.berlin")},
        {page->addressBtn(),
         QStringLiteral("例子.测试/页"),
         {},
         QStringLiteral("例子.测试/页"),
         QStringLiteral("openURL https://xn--fsqu00a.xn--0zwm56d/%E9%A1%B5")},
        {page->addressBtn(),
         QStringLiteral("https://m\u00FCnchen.berlin/karte"),
         {},
         QStringLiteral("https://m\u00FCnchen.berlin/karte"),
         QStringLiteral("openURL https://xn--mnchen-3ya.berlin/karte")},
        {page->addressBtn(), QStringLiteral("https://bank.example@evil.example/"), notWeb, {}, {}},
        {page->addressBtn(), QStringLiteral("http://user:secret@example.com/"), notWeb, {}, {}},
        {page->addressBtn(), QStringLiteral("user@example.com"), notWeb, {}, {}},
        {page->fileBtn(), QStringLiteral("file:") + notes, {}, fileUrl, openNotes},
        {page->fileBtn(), QStringLiteral("file://localhost") + notes, {}, fileUrl, openNotes},
        {page->fileBtn(), QStringLiteral("FILE://") + notes, {}, fileUrl, openNotes},
        {page->fileBtn(), QStringLiteral("File://LocalHost") + notes, {}, fileUrl, openNotes},
        {page->fileBtn(), QStringLiteral("file://elsewhere.example") + notes, noFile, {}, {}},
    };
    QList<StoredRow> expected;
    QStringList opened;
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(click(c.kind));
        if (!c.notice.isEmpty()) {
            ASSERT_NO_FATAL_FAILURE(refusesTyped(c.typed, c.notice));
            continue;
        }
        const QString name = QStringLiteral("target %1").arg(expected.size() + 1);
        ASSERT_NO_FATAL_FAILURE(addsTyped(name, c.typed));
        expected << StoredRow{name, c.kind == page->fileBtn() ? 2 : 0, c.stored,
                              c.kind == page->fileBtn() ? notes.toUtf8() : QByteArray(), "0/text"};
        opened << c.opened;
    }
    EXPECT_EQ(storedRows(), expected);
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(openedFor(expected[i].name), QStringList{opened[i]}) << expected[i].url.toStdString();
}

// ---- Screenshots ----

QString screenshotPath(const QString& name)
{
    return Screenshots::folder() + u'/' + name + QStringLiteral(".png");
}

class ActionPagesScreenshots : public ActionPages, public ::testing::WithParamInterface<const char*>
{
protected:
    // What the X server shows over the rectangle: the main window and any window on it.
    void save(const QRect& area, const char* what)
    {
        spinFor(300);
        const QImage image = QGuiApplication::primaryScreen()
                                 ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                 .toImage();
        const QString path = screenshotPath(QStringLiteral("%1-%2").arg(QLatin1String(what), GetParam()));
        ASSERT_TRUE(image.save(path)) << path.toStdString();
        EXPECT_GT(Screenshots::colours(image), 8) << path.toStdString();
    }
    QRect windowArea() const { return controller->frameGeometry(); }
};

TEST_P(ActionPagesScreenshots, ActionsWithRowsTheDeletePromptAndAppAdapt)
{
    RQChangeLanguage::setUserLanguage(QString::fromLatin1(GetParam()));
    const bool zh = QLatin1String(GetParam()) == QLatin1String("zh-Hans");
    const QString folder =
        home.home() + (zh ? QStringLiteral("/项目资料") : QStringLiteral("/Project files"));
    QDir().mkpath(folder);
    ASSERT_TRUE(RQActionStore::insertAction(
        RQActionModel(zh ? QStringLiteral("团队百科") : QStringLiteral("Team Wiki"), RQActionTypeWebAddress,
                      QStringLiteral("https://wiki.example.test/team"))));
    ASSERT_TRUE(
        RQActionStore::insertAction(RQActionModel(zh ? QStringLiteral("笔记") : QStringLiteral("Notes"),
                                                  RQActionTypeApplication, QStringLiteral("Vexo Notes"))));
    ASSERT_TRUE(RQActionStore::insertAction(
        RQActionModel(zh ? QStringLiteral("项目") : QStringLiteral("Projects"), RQActionTypeFile,
                      QStringLiteral("file://") + folder + u'/', folder.toUtf8())));
    auto workspace = std::make_unique<FakeWorkspace>();
    for (const char* name : {"Calculator", "Files", "Firefox", "Terminal", "Text Editor", "Vexo Notes"})
        workspace->applications << Workspace::Application{QString::fromLatin1(name),
                                                          NamedImage::icon(QStringLiteral("app_icon"))};
    ASSERT_NO_FATAL_FAILURE(open(std::move(workspace)));
    ASSERT_NO_FATAL_FAILURE(showActions());
    ASSERT_NO_FATAL_FAILURE(typeInto(actions()->actionNameTF(),
                                     zh ? QStringLiteral("邮件") : QStringLiteral("Mail"),
                                     zh ? QStringLiteral("邮件") : QStringLiteral("Mail")));
    ASSERT_NO_FATAL_FAILURE(markRow(2));
    ASSERT_NO_FATAL_FAILURE(save(windowArea(), "actions-page"));

    ASSERT_NO_FATAL_FAILURE(click(actions()->deleteBtn()));
    ASSERT_TRUE(waitUntil(
        [&] { return tips() && tips()->windowHandle() && tips()->windowHandle()->isExposed(); }, 10000));
    ASSERT_NO_FATAL_FAILURE(save(windowArea().united(tips()->frameGeometry()), "actions-delete-prompt"));
    ASSERT_NO_FATAL_FAILURE(pressTips(false));

    ASSERT_NO_FATAL_FAILURE(click(controller->appBtn()));
    ASSERT_TRUE(waitUntil([&] { return controller->visiblePage() == adapt(); }, 10000));
    ASSERT_NO_FATAL_FAILURE(save(windowArea(), "app-adapt-page"));
    ASSERT_NO_FATAL_FAILURE(click(adapt()->updateBtn()));
    ASSERT_TRUE(waitUntil(
        [&] { return adapt()->numWindow() && adapt()->numWindow()->windowHandle()->isExposed(); }, 10000));
    ASSERT_NO_FATAL_FAILURE(
        save(windowArea().united(adapt()->numWindow()->frameGeometry()), "app-adapt-notice"));
}

INSTANTIATE_TEST_SUITE_P(Languages, ActionPagesScreenshots, ::testing::Values("en", "zh-Hans"));

} // namespace
