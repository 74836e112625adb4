// The actions page and its prompt window: names kept as typed and trimmed when added, each kind
// added to the store (the target as typed, a bookmark for files), the empty and
// duplicate notices, the list with its marks, the delete prompt with its texts, the
// rows that only its own OK deletes, a locked database, and the page rebuilt on show.
#include "settings/actions/RQActionNameTrimCharacters.h"
#include "settings/actions/RQActionStore.h"
#include "settings/actions/RQVexoActionCell.h"
#include "settings/actions/RQVexoActionHeaderCell.h"
#include "settings/actions/RQVexoActionSettingView.h"
#include "settings/actions/RQVexoDeleteTipsWindowController.h"

#include "doubles/FakeOpenPanel.h"
#include "platform/foundation/NamedImage.h"
#include "platform/linux/XdgWorkspace.h"
#include "services/support/RQChangeLanguage.h"
#include "support/ActionDatabaseLock.h"
#include "support/DesktopEntries.h"
#include "support/TestHome.h"
#include "support/Wait.h"
#include "ui/controls/RQColor.h"
#include "ui/controls/RQCustomButton.h"
#include "ui/windows/WindowLevel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

const QColor kBlue(0x00, 0x00, 0xFF);
const QColor kLightGray(0xAA, 0xAA, 0xAA);
const QColor kOrange(0xFF, 0x80, 0x00);
const QColor kWhite(Qt::white);
const QColor kAccent = RQColor::colorWithRGB(0xFB9761);

QColor background(const QPushButton* b)
{
    return b->property("vexoBackground").value<QColor>();
}

QStringList names(const QList<RQActionModel>& rows)
{
    QStringList out;
    for (const RQActionModel& m : rows)
        out << m.name;
    return out;
}

RQActionModel named(const QString& name)
{
    return RQActionModel(name, RQActionTypeWebAddress, QStringLiteral("https://example.test/") + name);
}

// ---- Trimming ----

struct TrimCase
{
    QString typed;
    QString name;
};

class NameTrimming : public ::testing::TestWithParam<TrimCase>
{
};

TEST_P(NameTrimming, OnlyTheEndsLoseTheSetsCharacters)
{
    EXPECT_EQ(RQActionNameTrimCharacters::trim(GetParam().typed), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Names, NameTrimming,
                         ::testing::Values(TrimCase{QStringLiteral("@name!"), QStringLiteral("name")},
                                           TrimCase{QStringLiteral("a/b"), QStringLiteral("a/b")},
                                           TrimCase{QStringLiteral("《》"), QString()},
                                           TrimCase{QStringLiteral(" name."), QStringLiteral(" name.")},
                                           TrimCase{QStringLiteral("【笔记】"), QStringLiteral("笔记")},
                                           TrimCase{QStringLiteral(",,¥100,,"), QStringLiteral("100")},
                                           TrimCase{QStringLiteral("——备忘——"), QStringLiteral("备忘")}));

TEST(NameTrimCharacters, AreTheFortySixCharactersOfTheirText)
{
    EXPECT_EQ(RQActionNameTrimCharacters::sourceText().size(), 97);
    const char16_t expected[] = {
        0x0021, 0x0023, 0x0024, 0x0026, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002F, 0x003C, 0x003E,
        0x0040, 0x005B, 0x005D, 0x005E, 0x005F, 0x007B, 0x007C, 0x007D, 0x007E, 0x00A4, 0x00A5, 0x00A7,
        0x00A8, 0x2014, 0x20AC, 0x3002, 0x300A, 0x300B, 0x300C, 0x300D, 0x300E, 0x300F, 0x3010, 0x3011,
        0xFF01, 0xFF08, 0xFF09, 0xFF0C, 0xFF1F, 0xFFE0, 0xFFE1, 0xFFE2, 0xFFE3, 0xFFE5};
    EXPECT_EQ(RQActionNameTrimCharacters::characters(),
              QString(reinterpret_cast<const QChar*>(expected), 46));
    // Letters, digits, blanks and the dot are never trimmed.
    for (QChar c : QStringLiteral("aZ09 .-笔"))
        EXPECT_FALSE(RQActionNameTrimCharacters::contains(c)) << int(c.unicode());
}

// ---- Prompt texts ----

struct PromptCase
{
    const char* language;
    int marked;
    QString text;
};

class DeletePrompt : public ::testing::TestWithParam<PromptCase>
{
protected:
    TestHome home;
};

TEST_P(DeletePrompt, NamesOneRowAndCountsSeveral)
{
    RQChangeLanguage::setUserLanguage(QString::fromLatin1(GetParam().language));
    const QStringList all{QStringLiteral("メモ"), QStringLiteral("Notes"), QStringLiteral("Mail")};
    QList<RQActionModel> marked;
    for (int i = 0; i < GetParam().marked; ++i)
        marked << named(all.at(i));
    EXPECT_EQ(RQVexoActionSettingView::deletePromptText(marked), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, DeletePrompt,
    ::testing::Values(
        PromptCase{"en", 0,
                   QStringLiteral("No action is marked. Click the actions you want to delete first.")},
        PromptCase{"en", 1, QStringLiteral("Delete メモ?")},
        PromptCase{"en", 3, QStringLiteral("Delete 3 actions?")},
        PromptCase{
            "ja", 0,
            QStringLiteral("選択されたアクションがありません。削除するアクションを先にクリックしてください")},
        PromptCase{"ja", 1, QStringLiteral("メモを削除しますか?")},
        PromptCase{"ja", 3, QStringLiteral("3を削除しますか?")},
        PromptCase{"zh-Hans", 3, QStringLiteral("确定删除3个动作?")}));

// ---- The page ----

class ActionPage : public ::testing::Test
{
protected:
    ActionPage()
    {
        RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
        page = std::make_unique<RQVexoActionSettingView>();
        page->setOpenPanel(&panel);
        page->resize(860, 460);
        page->show();
    }
    ~ActionPage() override
    {
        page.reset();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<RQVexoDeleteTipsWindowController*>(w) || qobject_cast<QMessageBox*>(w))
                delete w;
    }

    // Types each character as a key press of its own, as the keyboard does.
    void type(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(field, &press);
            QCoreApplication::sendEvent(field, &release);
        }
    }
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    // Types a name and a target and adds them as the current kind.
    void add(const QString& name, const QString& target)
    {
        type(page->actionNameTF(), name);
        if (page->actionDetailTF()->isEnabled())
            type(page->actionDetailTF(), target);
        click(page->addActionBtn());
    }

    RQVexoDeleteTipsWindowController* tips() const { return page->vexoDeleteTipsWindowController(); }
    QString tipsText() const { return tips() ? tips()->text() : QStringLiteral("(no window)"); }
    void pressOK()
    {
        ASSERT_NE(tips(), nullptr);
        click(tips()->sureBtn());
    }
    void pressCancel()
    {
        ASSERT_NE(tips(), nullptr);
        click(tips()->cancelBtn());
    }
    bool tipsGone()
    {
        return waitUntil([&] { return page->vexoDeleteTipsWindowController() == nullptr; }, 10000);
    }

    RQVexoActionCell* cell(int row) const
    {
        return qobject_cast<RQVexoActionCell*>(page->actionTableView()->cellWidget(row, 0));
    }
    // A click on a row's name, as the user marks it.
    void clickRow(int row)
    {
        // The list places its rows' cells once the event loop has run.
        QCoreApplication::processEvents();
        ASSERT_NE(cell(row), nullptr);
        click(cell(row)->actionNameTF());
    }
    QList<bool> marks() const
    {
        QList<bool> out;
        for (const RQActionModel& m : page->content())
            out << m.selected;
        return out;
    }

    static void store(const QStringList& list)
    {
        for (const QString& name : list)
            ASSERT_TRUE(RQActionStore::insertAction(named(name)));
    }
    // Runs `sql` with the `values` bound on the database, as another program does; the
    // rows it gives.
    static QList<QVariantList> sql(const QString& statement, const QVariantList& values = {})
    {
        QList<QVariantList> rows;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            db.setDatabaseName(RQActionStore::databasePath());
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.prepare(statement)) << statement.toStdString();
            for (const QVariant& value : values)
                q.addBindValue(value);
            EXPECT_TRUE(q.exec()) << statement.toStdString();
            while (q.next())
                rows << QVariantList{q.value(0), q.value(1)};
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        return rows;
    }
    // The page again from the store, as when its tab is chosen again.
    void showAgain()
    {
        page->hide();
        page->show();
    }

    TestHome home;
    FakeOpenPanel panel;
    std::unique_ptr<RQVexoActionSettingView> page;
};

TEST_F(ActionPage, StartsEmptyWithTheDeleteButtonDisabled)
{
    EXPECT_EQ(page->numberOfRows(), 1);
    EXPECT_EQ(page->actionTableView()->rowCount(), 1);
    EXPECT_NE(qobject_cast<RQVexoActionHeaderCell*>(page->actionTableView()->cellWidget(0, 0)), nullptr);
    EXPECT_EQ(page->actionTableView()->rowHeight(0), 30);
    EXPECT_FALSE(page->deleteBtn()->isEnabled());
    EXPECT_EQ(background(page->deleteBtn()).alpha(), 0);
    EXPECT_EQ(page->deleteBtn()->property("vexoBorderWidth").toDouble(), 1.0);
    EXPECT_EQ(page->deleteBtn()->property("vexoBorderColor").value<QColor>(), kWhite);
    EXPECT_TRUE(page->noActionTipsTF()->isVisible());
    EXPECT_EQ(page->noActionTipsTF()->text(), QStringLiteral("Enter a name and a target to add an action."));
    click(page->deleteBtn());
    EXPECT_EQ(tips(), nullptr);
    // Nothing was written: the database comes with the first action.
    EXPECT_FALSE(QFileInfo::exists(RQActionStore::databasePath()));
}

TEST_F(ActionPage, CaptionsAndLooksOfTheSetUp)
{
    EXPECT_EQ(page->viewTitleTF()->text(), QStringLiteral("Actions"));
    EXPECT_EQ(page->actionNameStringTF()->text(), QStringLiteral("Name"));
    EXPECT_EQ(page->actionTypeStringTF()->text(), QStringLiteral("Type"));
    EXPECT_EQ(page->actionDetailStringTF()->text(), QStringLiteral("Target"));
    EXPECT_EQ(page->addressBtn()->text(), QStringLiteral("Web address"));
    EXPECT_EQ(page->applicationBtn()->text(), QStringLiteral("Application"));
    EXPECT_EQ(page->fileBtn()->text(), QStringLiteral("File or folder"));
    EXPECT_EQ(page->actionNameTF()->placeholderText(), QStringLiteral("Name of the action"));
    // The placeholder of the kind shown.
    EXPECT_EQ(page->actionDetailTF()->placeholderText(),
              QStringLiteral("Enter a web address, e.g. https://www.example.com"));
    EXPECT_TRUE(page->actionDetailTF()->isEnabled());
    EXPECT_EQ(page->actionType(), RQActionTypeWebAddress);
    EXPECT_FALSE(page->selectAppBtn()->isVisible());
    EXPECT_EQ(background(page->addressBtn()), kLightGray);
    EXPECT_EQ(RQVexoActionSettingView::btnTitleColor(page->addressBtn()), kBlue);
    for (QPushButton* b : {page->applicationBtn(), page->fileBtn(), page->allSelectBtn(),
                           page->reverseSelectBtn(), page->addActionBtn(), page->selectAppBtn()}) {
        EXPECT_EQ(background(b), kAccent) << b->objectName().toStdString();
        EXPECT_EQ(b->property("vexoCornerRadius").toDouble(), 5.0);
    }
    // Fonts by interface language: the kind buttons are smaller in English.
    EXPECT_EQ(page->addressBtn()->font().pixelSize(), 10);
    EXPECT_EQ(page->selectAppBtn()->font().pixelSize(), 13);
    RQChangeLanguage::setUserLanguage(QStringLiteral("ja"));
    page->reloadActionView();
    EXPECT_EQ(page->fileBtn()->font().pixelSize(), 10);
    EXPECT_EQ(page->selectAppBtn()->font().pixelSize(), 11);
    // The language change gives the captions of the new language too.
    EXPECT_EQ(page->viewTitleTF()->text(), QStringLiteral("アクション設定"));
    RQChangeLanguage::setUserLanguage(QStringLiteral("zh-Hans"));
    page->reloadActionView();
    EXPECT_EQ(page->applicationBtn()->font().pixelSize(), 13);
    EXPECT_EQ(page->actionNameTF()->font().pixelSize(), 13);
}

TEST_F(ActionPage, TheNameKeepsWhatIsTypedAndLosesItsEndsWhenAdded)
{
    // Each character of the set stays while it is the last one typed.
    type(page->actionNameTF(), QStringLiteral("@AC/DC & C++ (live) 2024!"));
    EXPECT_EQ(page->actionNameTF()->text(), QStringLiteral("@AC/DC & C++ (live) 2024!"));
    // An edit of the target field leaves the name alone.
    type(page->actionDetailTF(), QStringLiteral("https://acdc.test"));
    EXPECT_EQ(page->actionNameTF()->text(), QStringLiteral("@AC/DC & C++ (live) 2024!"));
    click(page->addActionBtn());
    EXPECT_EQ(tips(), nullptr) << tipsText().toStdString();
    EXPECT_EQ(names(RQActionStore::allActions()), QStringList{QStringLiteral("AC/DC & C++ (live) 2024")});
}

TEST_F(ActionPage, EachKindIsStoredAsEntered)
{
    // A web address exactly as typed, blanks at its ends included.
    add(QStringLiteral("@Docs!"), QStringLiteral("  https://docs.example.test/a b  "));
    EXPECT_EQ(tips(), nullptr) << tipsText().toStdString();
    EXPECT_EQ(page->actionNameTF()->text(), QString());
    EXPECT_EQ(page->actionDetailTF()->text(), QString());

    // An application chosen in the panel.
    const QString notes =
        DesktopEntries::write(home.data(), QStringLiteral("org.vexo.Notes.desktop"), "Name=Vexo Notes\n");
    ASSERT_FALSE(notes.isEmpty());
    click(page->applicationBtn());
    EXPECT_FALSE(page->actionDetailTF()->isEnabled());
    EXPECT_TRUE(page->selectAppBtn()->isVisible());
    panel.choices << QUrl::fromLocalFile(notes);
    click(page->selectAppBtn());
    EXPECT_EQ(panel.runs, 1);
    EXPECT_EQ(page->actionDetailTF()->text(), QStringLiteral("Vexo Notes"));
    add(QStringLiteral("notes"), QString());

    // A folder: its file URL text and its bookmark.
    const QString folder = home.home() + QStringLiteral("/My Projects");
    QDir().mkpath(folder);
    click(page->fileBtn());
    EXPECT_TRUE(page->actionDetailTF()->isEnabled());
    panel.choices << QUrl::fromLocalFile(folder);
    click(page->selectAppBtn());
    add(QStringLiteral("projects"), QString());

    const QList<RQActionModel> stored = RQActionStore::allActions();
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[0], RQActionModel(QStringLiteral("Docs"), RQActionTypeWebAddress,
                                       QStringLiteral("  https://docs.example.test/a b  ")));
    EXPECT_EQ(stored[1],
              RQActionModel(QStringLiteral("notes"), RQActionTypeApplication, QStringLiteral("Vexo Notes")));
    EXPECT_EQ(stored[2], RQActionModel(QStringLiteral("projects"), RQActionTypeFile,
                                       QStringLiteral("file://") + folder + u'/', folder.toUtf8()));
    // The list shows them with their kinds and targets, escapes removed.
    ASSERT_EQ(page->actionTableView()->rowCount(), 4);
    EXPECT_EQ(page->actionTableView()->rowHeight(3), 80);
    EXPECT_EQ(cell(1)->actionNameTF()->text(), QStringLiteral("Docs"));
    EXPECT_EQ(cell(2)->actionType()->text(), QStringLiteral("Application"));
    EXPECT_EQ(cell(3)->actionType()->text(), QStringLiteral("File or folder"));
    EXPECT_EQ(cell(3)->actionTextView()->toPlainText(), QStringLiteral("file://") + folder + u'/');
    EXPECT_EQ(cell(1)->selectStateImageName(), QStringLiteral("action_nor"));
    EXPECT_TRUE(page->deleteBtn()->isEnabled());
    EXPECT_EQ(background(page->deleteBtn()), kAccent);
    EXPECT_FALSE(page->noActionTipsTF()->isVisible());
}

TEST_F(ActionPage, EmptyAndDuplicateNamesStoreNothing)
{
    store({QStringLiteral("Mail")});
    // A name of trim characters and blanks only is empty; the field keeps it.
    for (const QString& name : {QStringLiteral("《》"), QStringLiteral("   "), QStringLiteral("@ ! @"),
                                QStringLiteral("\u3000（ ）")}) {
        add(name, QStringLiteral("https://x.test"));
        EXPECT_EQ(page->actionNameTF()->text(), name);
        EXPECT_EQ(tipsText(), QStringLiteral("Enter a name and a target to add an action."))
            << name.toStdString();
        pressOK();
        EXPECT_TRUE(tipsGone());
        page->actionNameTF()->clear();
        page->actionDetailTF()->clear();
    }
    EXPECT_EQ(names(RQActionStore::allActions()), QStringList{QStringLiteral("Mail")});

    add(QStringLiteral("Docs"), QString());
    EXPECT_EQ(tipsText(), QStringLiteral("Enter a name and a target to add an action."));
    EXPECT_EQ(page->actionNameTF()->text(), QStringLiteral("Docs"));
    page->actionNameTF()->clear();

    add(QStringLiteral("Mail!"), QStringLiteral("https://other.test"));
    EXPECT_EQ(tipsText(),
              QStringLiteral("An action with this name already exists. Please choose another name."));
    EXPECT_EQ(names(RQActionStore::allActions()), QStringList{QStringLiteral("Mail")});
    // The fields keep what was typed, so it can be corrected.
    EXPECT_EQ(page->actionNameTF()->text(), QStringLiteral("Mail!"));
    EXPECT_EQ(page->actionDetailTF()->text(), QStringLiteral("https://other.test"));
    pressCancel();
    EXPECT_TRUE(tipsGone());

    // The assistant hears names by their letters and digits in lower case: one that is
    // the same to it is the same name; one without letters or digits is never heard.
    for (const QString& name :
         {QStringLiteral("mail"), QStringLiteral(" MAIL\u00A0"), QStringLiteral("M.a.i.l")}) {
        page->actionNameTF()->clear();
        page->actionDetailTF()->clear();
        add(name, QStringLiteral("https://other.test"));
        EXPECT_EQ(tipsText(),
                  QStringLiteral("An action with this name already exists. Please choose another name."))
            << name.toStdString();
        pressOK();
        EXPECT_TRUE(tipsGone());
    }
    for (const QString& name : {QStringLiteral("..."), QStringLiteral("- -"), QStringLiteral("…")}) {
        page->actionNameTF()->clear();
        page->actionDetailTF()->clear();
        add(name, QStringLiteral("https://other.test"));
        EXPECT_EQ(tipsText(), QStringLiteral("The name needs at least one letter or digit, so that the voice "
                                             "assistant can recognise it."))
            << name.toStdString();
        pressOK();
        EXPECT_TRUE(tipsGone());
    }
    EXPECT_EQ(names(RQActionStore::allActions()), QStringList{QStringLiteral("Mail")});
    page->actionNameTF()->clear();
    page->actionDetailTF()->clear();
    add(QStringLiteral("Mail 2"), QStringLiteral("https://other.test"));
    EXPECT_EQ(tips(), nullptr);
    EXPECT_EQ(names(RQActionStore::allActions()),
              QStringList({QStringLiteral("Mail"), QStringLiteral("Mail 2")}));
}

// A web address target is an http or https address with a host, or a host name with or
// without a path; it is stored exactly as typed. Anything else is refused.
TEST_F(ActionPage, AWebAddressTargetIsAnHttpAddressOrAHostName)
{
    struct Case
    {
        QString typed;
        bool stored;
    };
    const Case cases[] = {
        {QStringLiteral("https://example.com"), true},
        {QStringLiteral("HTTPS://Example.com/a?b=c#d"), true},
        {QStringLiteral(" http://docs.example.test/a b "), true},
        {QStringLiteral("http://localhost:8080/x"), true},
        {QStringLiteral("www.example.com"), true},
        {QStringLiteral("example.com/docs"), true},
        {QStringLiteral("example.com:8080/docs"), true},
        {QStringLiteral("192.168.1.20/admin"), true},
        {QStringLiteral("例子.中国/页"), true},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("file:///etc/shadow"), false},
        {QStringLiteral("ftp://example.com/x"), false},
        {QStringLiteral("mailto:me@example.com"), false},
        {QStringLiteral("not a url at all"), false},
        {QStringLiteral("gedit"), false},
        {QStringLiteral("localhost"), false},
        {QStringLiteral("me@example.com"), false},
        {QStringLiteral("3.14"), false},
        {QStringLiteral("example..com"), false},
        {QStringLiteral("http://"), false},
        {QStringLiteral("/home/me/page.html"), false},
    };
    QStringList stored;
    for (const Case& c : cases) {
        page->actionNameTF()->clear();
        page->actionDetailTF()->clear();
        add(QStringLiteral("site %1").arg(stored.size() + 1), c.typed);
        if (c.stored) {
            EXPECT_EQ(tips(), nullptr) << c.typed.toStdString() << ": " << tipsText().toStdString();
            stored << c.typed;
        } else {
            EXPECT_EQ(tipsText(),
                      QStringLiteral("This is not a web address. Enter an address that begins with "
                                     "http:// or https://, or a host name such as www.example.com."))
                << c.typed.toStdString();
            EXPECT_EQ(page->actionDetailTF()->text(), c.typed);
            pressOK();
            EXPECT_TRUE(tipsGone());
        }
    }
    QStringList urls;
    for (const RQActionModel& m : RQActionStore::allActions())
        urls << m.url;
    EXPECT_EQ(urls, stored);
}

TEST_F(ActionPage, MarksFollowClicksMarkAllAndInvert)
{
    store({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    showAgain();
    clickRow(2);
    EXPECT_EQ(marks(), QList<bool>({false, true, false}));
    EXPECT_EQ(cell(2)->selectStateImageName(), QStringLiteral("action_select"));
    // The header and the target text pass clicks on: the header marks nothing, the
    // target marks its row.
    QCoreApplication::processEvents();
    click(page->actionTableView()->cellWidget(0, 0));
    click(cell(1)->actionTextView());
    EXPECT_EQ(marks(), QList<bool>({true, true, false}));
    EXPECT_TRUE(page->actionTableView()->selectionModel()->selectedIndexes().isEmpty());
    click(page->reverseSelectBtn());
    EXPECT_EQ(marks(), QList<bool>({false, false, true}));
    click(page->allSelectBtn());
    EXPECT_EQ(marks(), QList<bool>({true, true, true}));
    // The clicked button flashes blue, then turns white again.
    EXPECT_EQ(RQVexoActionSettingView::btnTitleColor(page->allSelectBtn()), kBlue);
    EXPECT_TRUE(waitUntil(
        [&] { return RQVexoActionSettingView::btnTitleColor(page->allSelectBtn()) == kWhite; }, 10000));
    // Marks live in memory only: showing the page again drops them.
    showAgain();
    EXPECT_EQ(marks(), QList<bool>({false, false, false}));

    // A list longer than its view: a row scrolled into view after select all, then after
    // invert, shows the mark its action has.
    store({QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("g"),
           QStringLiteral("h")});
    showAgain();
    // The list places its rows once the event loop has run.
    QCoreApplication::processEvents();
    QTableWidget* table = page->actionTableView();
    const auto drawn = [&](int row) {
        QCoreApplication::processEvents();
        table->scrollTo(table->model()->index(row, 0));
        QCoreApplication::processEvents();
        QLabel* mark = cell(row)->selectStateImg();
        const QImage shown = mark->pixmap().toImage();
        for (const char* name : {"action_select", "action_nor"})
            if (shown == NamedImage::pixmap(QString::fromLatin1(name), mark->size() * 2).toImage())
                return QString::fromLatin1(name);
        return QStringLiteral("(another image)");
    };
    click(page->allSelectBtn());
    EXPECT_EQ(drawn(8), QStringLiteral("action_select"));
    EXPECT_EQ(drawn(1), QStringLiteral("action_select"));
    click(page->reverseSelectBtn());
    clickRow(1);
    EXPECT_EQ(drawn(8), QStringLiteral("action_nor"));
    EXPECT_EQ(drawn(5), QStringLiteral("action_nor"));
    EXPECT_EQ(drawn(1), QStringLiteral("action_select"));
}

TEST_F(ActionPage, OkOfTheDeletePromptDeletesTheRowsMarkedWhenItOpened)
{
    store({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    showAgain();
    clickRow(1);
    clickRow(3);
    click(page->deleteBtn());
    EXPECT_EQ(tipsText(), QStringLiteral("Delete 2 actions?"));
    // A mark changed after the prompt opened changes nothing of what it deletes.
    clickRow(2);
    pressOK();
    EXPECT_TRUE(tipsGone());
    EXPECT_EQ(names(RQActionStore::allActions()), QStringList{QStringLiteral("b")});
    EXPECT_EQ(names(page->content()), QStringList{QStringLiteral("b")});
    EXPECT_EQ(page->actionTableView()->rowCount(), 2);

    // None marked: the prompt says so and its OK deletes nothing.
    click(page->deleteBtn());
    EXPECT_EQ(tipsText(), QStringLiteral("No action is marked. Click the actions you want to delete first."));
    pressOK();
    EXPECT_TRUE(tipsGone());
    EXPECT_EQ(names(RQActionStore::allActions()), QStringList{QStringLiteral("b")});

    clickRow(1);
    click(page->deleteBtn());
    EXPECT_EQ(tipsText(), QStringLiteral("Delete b?"));
    pressOK();
    EXPECT_TRUE(tipsGone());
    EXPECT_EQ(RQActionStore::allActions(), QList<RQActionModel>());
    EXPECT_FALSE(page->deleteBtn()->isEnabled());
    EXPECT_TRUE(page->noActionTipsTF()->isVisible());
}

// Rows another program or an older version wrote: a NULL name, a type that is no number,
// a stored mark, two rows alike. None comes up marked; the rows the user marks go, each
// by its key, and no other; a delete that removes nothing says so.
TEST_F(ActionPage, RowsWrittenElsewhereStartUnmarkedAndGoByTheirKey)
{
    store({QStringLiteral("a")});
    const QString insert =
        QStringLiteral("INSERT INTO RQActionModel (name, type, url, selected) VALUES (?, ?, ?, ?)");
    for (const QVariantList& row :
         {QVariantList{QVariant(QMetaType::fromType<QString>()), 1, "Vexo Notes", "0"},
          QVariantList{"typed", "abc", "https://x.test", "0"},
          QVariantList{"marked", 0, "https://m.test", "1"}, QVariantList{"twin", 0, "https://t.test", "0"},
          QVariantList{"twin", 0, "https://t.test", "0"}})
        sql(insert, row);
    showAgain();
    ASSERT_EQ(names(page->content()),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("typed"), QStringLiteral("marked"),
                           QStringLiteral("twin"), QStringLiteral("twin")}));
    EXPECT_EQ(marks(), QList<bool>(6, false));
    QCoreApplication::processEvents();
    EXPECT_EQ(cell(4)->selectStateImageName(), QStringLiteral("action_nor"));

    const auto stored = [] {
        QStringList rows;
        for (const QVariantList& row :
             sql(QStringLiteral("SELECT _id, name FROM RQActionModel ORDER BY _id")))
            rows << QStringLiteral("%1 %2").arg(row[0].toLongLong()).arg(row[1].toString());
        return rows;
    };
    for (int row : {2, 3, 5}) {
        page->actionTableView()->scrollTo(page->actionTableView()->model()->index(row, 0));
        clickRow(row);
    }
    click(page->deleteBtn());
    EXPECT_EQ(tipsText(), QStringLiteral("Delete 3 actions?"));
    pressOK();
    EXPECT_TRUE(tipsGone());
    // The first row, the stored mark and the second twin stay, in the store and the list.
    EXPECT_EQ(stored(),
              (QStringList{QStringLiteral("1 a"), QStringLiteral("4 marked"), QStringLiteral("6 twin")}));
    EXPECT_EQ(names(page->content()),
              (QStringList{QStringLiteral("a"), QStringLiteral("marked"), QStringLiteral("twin")}));

    // Gone before OK, deleted by another program: the notice says it was gone already.
    clickRow(1);
    click(page->deleteBtn());
    EXPECT_EQ(tipsText(), QStringLiteral("Delete a?"));
    sql(QStringLiteral("DELETE FROM RQActionModel WHERE name = ?"), {QStringLiteral("a")});
    pressOK();
    EXPECT_TRUE(waitUntil(
        [&] {
            return tipsText() ==
                   QStringLiteral("This action had already been deleted elsewhere. The list now "
                                  "shows the actions that are stored.");
        },
        10000))
        << tipsText().toStdString();
    EXPECT_EQ(names(page->content()), (QStringList{QStringLiteral("marked"), QStringLiteral("twin")}));
}

// A file that is not a database: the empty list says what the notice of a failed add
// says, that the database is damaged and where it is, in every interface language, and
// every line of it shows.
TEST_F(ActionPage, TheEmptyListNamesADamagedDatabase)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(RQActionStore::databasePath()).absolutePath()));
    {
        QFile f(RQActionStore::databasePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("not a database\n").repeated(64));
    }
    QLabel* notice = page->noActionTipsTF();
    for (const char* language : {"en", "zh-Hans", "zh-Hant", "zh-HK", "ja"}) {
        RQChangeLanguage::setUserLanguage(QString::fromLatin1(language));
        const QString damaged = RQChangeLanguage::localizedString(
            QStringLiteral("foundation_app_actionSetting_actionDatabaseDamagedTips"));
        ASSERT_TRUE(damaged.contains(QStringLiteral("%@"))) << language;
        page->reloadActionView();
        EXPECT_TRUE(notice->isVisible()) << language;
        EXPECT_EQ(notice->text(),
                  QString(damaged).replace(QStringLiteral("%@"), RQActionStore::databasePath()))
            << language;
        EXPECT_GE(notice->height(), notice->heightForWidth(notice->width())) << language;
    }
    // Added in spite of it: the notice of the add says the same.
    RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
    page->reloadActionView();
    add(QStringLiteral("Docs"), QStringLiteral("https://docs.test"));
    EXPECT_EQ(tipsText(), notice->text());
    // A notice: OK alone, under the application's title.
    ASSERT_NE(tips(), nullptr);
    EXPECT_TRUE(tips()->cancelBtn()->isHidden());
    EXPECT_FALSE(tips()->sureBtn()->isHidden());
    EXPECT_EQ(tips()->windowTitle(), QStringLiteral("Vexo Voice Mouse"));
}

TEST_F(ActionPage, OnlyThePromptsOwnOkDeletes)
{
    store({QStringLiteral("a"), QStringLiteral("b")});
    showAgain();
    clickRow(1);
    // Cancelled: nothing then, and the OK of the next notice deletes nothing either.
    click(page->deleteBtn());
    pressCancel();
    EXPECT_TRUE(tipsGone());
    add(QStringLiteral("《》"), QStringLiteral("x"));
    EXPECT_EQ(tipsText(), QStringLiteral("Enter a name and a target to add an action."));
    pressOK();
    EXPECT_TRUE(tipsGone());
    EXPECT_EQ(names(RQActionStore::allActions()), QStringList({QStringLiteral("a"), QStringLiteral("b")}));

    // Replaced by a notice while open: the prompt is closed, and the notice's OK
    // deletes nothing.
    page->actionDetailTF()->clear();
    clickRow(2);
    click(page->deleteBtn());
    QPointer<RQVexoDeleteTipsWindowController> prompt = tips();
    add(QString(), QString());
    EXPECT_NE(tips(), prompt.data());
    EXPECT_TRUE(waitUntil([&] { return prompt.isNull(); }, 10000));
    pressOK();
    EXPECT_TRUE(tipsGone());
    EXPECT_EQ(names(RQActionStore::allActions()), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(ActionPage, ALockedDatabaseKeepsTheInputAndShowsAFailedDelete)
{
    store({QStringLiteral("a")});
    showAgain();
    {
        ActionDatabaseLock lock;
        ASSERT_TRUE(lock.isLocked());
        add(QStringLiteral("Docs"), QStringLiteral("https://docs.test"));
        // Not stored: a notice says so, the fields keep their text and the list shows
        // what is stored.
        EXPECT_EQ(tipsText(), QStringLiteral("The action could not be saved. Please try again."));
        EXPECT_EQ(page->actionNameTF()->text(), QStringLiteral("Docs"));
        EXPECT_EQ(page->actionDetailTF()->text(), QStringLiteral("https://docs.test"));
        EXPECT_EQ(names(page->content()), QStringList{QStringLiteral("a")});

        clickRow(1);
        click(page->deleteBtn());
        QPointer<RQVexoDeleteTipsWindowController> prompt = tips();
        pressOK();
        // The row is still stored, so it shows again, and a notice says so.
        EXPECT_EQ(names(page->content()), QStringList{QStringLiteral("a")});
        EXPECT_EQ(page->actionTableView()->rowCount(), 2);
        EXPECT_TRUE(waitUntil([&] { return prompt.isNull(); }, 10000));
        EXPECT_EQ(tipsText(), QStringLiteral("The action could not be deleted. Please try again."));
    }
    EXPECT_EQ(names(RQActionStore::allActions()), QStringList{QStringLiteral("a")});
    // The notice's OK only closes it.
    pressOK();
    EXPECT_TRUE(tipsGone());
    EXPECT_EQ(names(RQActionStore::allActions()), QStringList{QStringLiteral("a")});
}

// The warning of a bookmark that could not be made: its title, its text, the item's line,
// the reason and its button are all in the interface language.
TEST_F(ActionPage, TheBookmarkWarningIsInTheInterfaceLanguage)
{
    const QString gone = home.home() + QStringLiteral("/gone.txt");
    struct Case
    {
        QUrl url;
        QString line;
        const char* reasonKey;
    };
    const Case cases[] = {
        {QUrl(QStringLiteral("https://example.test/a")), QStringLiteral("https://example.test/a"),
         "foundation_app_actionSetting_actionBookmarkFailNotLocal"},
        {QUrl::fromLocalFile(gone), gone, "foundation_app_actionSetting_actionBookmarkFailMissing"},
    };
    for (const char* language : {"en", "zh-Hans", "zh-Hant", "zh-HK", "ja"}) {
        RQChangeLanguage::setUserLanguage(QString::fromLatin1(language));
        const auto text = [](const char* key) {
            return RQChangeLanguage::localizedString(QString::fromLatin1(key));
        };
        for (const Case& c : cases) {
            EXPECT_EQ(page->bookmarkFromURL(c.url), QByteArray());
            QMessageBox* box = page->bookmarkErrorWindow();
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->isVisible());
            EXPECT_EQ(box->windowTitle(), text("foundation_app_list_TitleString")) << language;
            EXPECT_EQ(box->text(), text("foundation_app_actionSetting_actionBookmarkFailTips")) << language;
            EXPECT_EQ(box->informativeText(), c.line + u'\n' + text(c.reasonKey)) << language;
            EXPECT_NE(text(c.reasonKey), QString::fromLatin1(c.reasonKey)) << language;
            ASSERT_NE(box->button(QMessageBox::Ok), nullptr);
            EXPECT_EQ(box->button(QMessageBox::Ok)->text(), text("other_app_version_sure")) << language;
        }
    }
}

TEST_F(ActionPage, APathOrFileUrlOfNothingIsRefused)
{
    click(page->fileBtn());
    // Names of nothing, and texts that are no path from the root or home: relative
    // paths are never read from the current folder.
    QDir().mkpath(home.home() + QStringLiteral("/Docs"));
    QFile(home.home() + QStringLiteral("/Docs/plain.txt")).open(QIODevice::WriteOnly);
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(home.home());
    for (const QString& target :
         {QStringLiteral("/nowhere/at all.txt"), QStringLiteral("file:///nowhere/at all.txt"),
          QStringLiteral("/nowhere/folder/"), QStringLiteral("notes at home.txt"),
          QStringLiteral("Docs/plain.txt"), QStringLiteral("./Docs/plain.txt"), QStringLiteral("~root/x"),
          QStringLiteral("~/nowhere.txt"), QStringLiteral("file:Docs/plain.txt")}) {
        add(QStringLiteral("gone"), target);
        EXPECT_EQ(tipsText(),
                  QStringLiteral("The file or folder does not exist. Enter its full path, starting "
                                 "with / or ~/, or choose it with Browse."))
            << target.toStdString();
        EXPECT_EQ(page->bookmarkErrorWindow(), nullptr);
        EXPECT_EQ(page->actionDetailTF()->text(), target);
        EXPECT_EQ(page->content(), QList<RQActionModel>());
        pressOK();
        EXPECT_TRUE(tipsGone());
        page->actionNameTF()->clear();
        page->actionDetailTF()->clear();
    }
    QDir::setCurrent(cwd);
    EXPECT_FALSE(QFileInfo::exists(RQActionStore::databasePath()));
}

TEST_F(ActionPage, KindButtonsSetTheTargetFieldAndTheColours)
{
    page->actionDetailTF()->setText(QStringLiteral("typed"));
    click(page->applicationBtn());
    EXPECT_EQ(page->actionType(), RQActionTypeApplication);
    EXPECT_EQ(page->actionDetailTF()->text(), QString());
    EXPECT_EQ(background(page->applicationBtn()), kLightGray);
    EXPECT_EQ(RQVexoActionSettingView::btnTitleColor(page->applicationBtn()), kBlue);
    EXPECT_EQ(background(page->addressBtn()), kAccent);
    EXPECT_EQ(RQVexoActionSettingView::btnTitleColor(page->addressBtn()), kWhite);
    click(page->addressBtn());
    EXPECT_EQ(page->actionDetailTF()->placeholderText(),
              QStringLiteral("Enter a web address, e.g. https://www.example.com"));
    EXPECT_TRUE(page->actionDetailTF()->isEnabled());
    EXPECT_FALSE(page->selectAppBtn()->isVisible());
    EXPECT_EQ(background(page->fileBtn()), kOrange);
    EXPECT_EQ(background(page->applicationBtn()), kOrange);
    click(page->fileBtn());
    EXPECT_EQ(page->actionDetailTF()->placeholderText(),
              QStringLiteral("Enter the path of a file or folder, or choose one with Browse"));
    EXPECT_EQ(background(page->addressBtn()), kAccent);

    // Cancelled browsing changes nothing.
    page->actionDetailTF()->setText(QStringLiteral("kept"));
    click(page->selectAppBtn());
    EXPECT_EQ(page->actionDetailTF()->text(), QStringLiteral("kept"));

    // Shown again: web address with its target field, placeholder and no browse
    // button; the fields keep their texts.
    click(page->applicationBtn());
    page->actionNameTF()->setText(QStringLiteral("half typed"));
    showAgain();
    EXPECT_EQ(page->actionType(), RQActionTypeWebAddress);
    EXPECT_EQ(page->actionDetailTF()->placeholderText(),
              QStringLiteral("Enter a web address, e.g. https://www.example.com"));
    EXPECT_FALSE(page->selectAppBtn()->isVisible());
    EXPECT_EQ(background(page->addressBtn()), kLightGray);
    EXPECT_EQ(page->actionNameTF()->text(), QStringLiteral("half typed"));
    EXPECT_TRUE(page->actionDetailTF()->isEnabled());
    // So does a change of the interface language.
    click(page->fileBtn());
    page->reloadActionView();
    EXPECT_EQ(page->actionType(), RQActionTypeWebAddress);
    EXPECT_EQ(page->actionDetailTF()->placeholderText(),
              QStringLiteral("Enter a web address, e.g. https://www.example.com"));
    EXPECT_FALSE(page->selectAppBtn()->isVisible());
}

// For the application kind Browse takes only what the assistant can launch: a program or
// a text file chosen is refused with the application notice in the interface language,
// and the target stays as it was; Add then stores nothing. An entry chosen and gone
// before Add is refused too.
TEST_F(ActionPage, BrowseForAnApplicationRefusesWhatIsNoDesktopEntry)
{
    const QString program = home.home() + QStringLiteral("/bin/xterm");
    const QString text = home.home() + QStringLiteral("/notes.txt");
    QDir().mkpath(home.home() + QStringLiteral("/bin"));
    for (const QString& file : {program, text}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
    }
    QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString notes =
        DesktopEntries::write(home.data(), QStringLiteral("org.vexo.Notes.desktop"), "Name=Vexo Notes\n");
    ASSERT_FALSE(notes.isEmpty());

    struct Case
    {
        const char* language;
        QString chosen;
        QString before; // the target when Browse is clicked
        QString notice;
    };
    const Case cases[] = {
        {"en", program, QString(),
         QStringLiteral("This is not an application that the voice assistant can open. Choose an "
                        "application's entry (a .desktop file) with Browse.")},
        {"en", text, QStringLiteral("Vexo Notes"),
         QStringLiteral("This is not an application that the voice assistant can open. Choose an "
                        "application's entry (a .desktop file) with Browse.")},
        {"zh-Hans", program, QString(),
         QStringLiteral("这不是语音助手能打开的应用程序。请点击“浏览”选择应用程序的 .desktop 文件")},
        {"ja", text, QString(),
         QStringLiteral("音声アシスタントが開けるアプリではありません。「参照」でアプリの .desktop "
                        "ファイルを選んでください")},
    };
    for (const Case& c : cases) {
        RQChangeLanguage::setUserLanguage(QString::fromLatin1(c.language));
        page->reloadActionView();
        click(page->applicationBtn());
        if (!c.before.isEmpty()) {
            panel.choices << QUrl::fromLocalFile(notes);
            click(page->selectAppBtn());
            ASSERT_EQ(page->actionDetailTF()->text(), c.before);
        }
        panel.choices << QUrl::fromLocalFile(c.chosen);
        click(page->selectAppBtn());
        EXPECT_EQ(tipsText(), c.notice) << c.language << " " << c.chosen.toStdString();
        EXPECT_EQ(page->actionDetailTF()->text(), c.before) << c.chosen.toStdString();
        // A notice: OK alone, under the application's title in the interface language.
        ASSERT_NE(tips(), nullptr);
        EXPECT_TRUE(tips()->cancelBtn()->isHidden()) << c.language;
        EXPECT_EQ(tips()->windowTitle(),
                  RQChangeLanguage::localizedString(QStringLiteral("foundation_app_list_TitleString")))
            << c.language;
        EXPECT_FALSE(tips()->windowTitle().isEmpty());
        pressOK();
        EXPECT_TRUE(tipsGone());
        page->actionNameTF()->clear();
        if (c.before.isEmpty()) {
            add(QStringLiteral("xterm"), QString());
            pressOK();
            EXPECT_TRUE(tipsGone());
            page->actionNameTF()->clear();
        }
    }
    EXPECT_EQ(RQActionStore::allActions(), QList<RQActionModel>());

    // Chosen, then gone before Add.
    RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
    page->reloadActionView();
    click(page->applicationBtn());
    panel.choices << QUrl::fromLocalFile(notes);
    click(page->selectAppBtn());
    ASSERT_EQ(page->actionDetailTF()->text(), QStringLiteral("Vexo Notes"));
    ASSERT_TRUE(QFile::remove(notes));
    add(QStringLiteral("notes"), QString());
    EXPECT_EQ(tipsText(), cases[0].notice);
    EXPECT_EQ(page->actionDetailTF()->text(), QStringLiteral("Vexo Notes"));
    EXPECT_EQ(RQActionStore::allActions(), QList<RQActionModel>());
}

TEST_F(ActionPage, ThePromptStandsBesideTheWindowAndOneAtATime)
{
    page->move(300, 200);
    QTest::qWait(0);
    add(QString(), QString());
    QPointer<RQVexoDeleteTipsWindowController> first = tips();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->frameOrigin(),
              WindowLevel::lowerLeftOf(page->frameGeometry(), page->screen()) + QPoint(200, 200));
    add(QString(), QString());
    EXPECT_TRUE(waitUntil([&] { return first.isNull(); }, 10000));
    int open = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        open += qobject_cast<RQVexoDeleteTipsWindowController*>(w) && w->isVisible();
    EXPECT_EQ(open, 1);
}

// ---- Browsing ----

struct BrowseCase
{
    const char* name;
    const char* item; // below the test folder; "apps/" is an applications folder
    qint64 kind;
    const char* text; // "%1" stands for the test folder
};

class BrowseFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", (dir.path() + QStringLiteral("/share")).toUtf8());
        write("share/applications/org.vexo.Notes.desktop",
              "[Desktop Entry]\nType=Application\nName=Vexo Notes\nExec=true\n");
        write("share/applications/tools/org.vexo.Calc.desktop",
              "[Desktop Entry]\nType=Application\nName=Vexo Calc\nExec=true\n");
        write("share/applications/org.vexo.Hidden.desktop",
              "[Desktop Entry]\nType=Application\nName=Vexo Hidden\nNoDisplay=true\nExec=true\n");
        write("Desktop/tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\nExec=true\n");
        write("Docs/My Notes ü.txt", "notes");
        QDir().mkpath(dir.path() + QStringLiteral("/Projects"));
    }
    void TearDown() override { qputenv("XDG_DATA_DIRS", m_saved); }

    void write(const char* path, const QByteArray& content)
    {
        const QString file = dir.path() + u'/' + QString::fromUtf8(path);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    TestHome home;
    QTemporaryDir dir;
    QByteArray m_saved;
};

class Browse : public BrowseFixture, public ::testing::WithParamInterface<BrowseCase>
{
};

TEST_P(Browse, TheChosenItemBecomesTheTarget)
{
    const BrowseCase& c = GetParam();
    const QUrl chosen = QUrl::fromLocalFile(dir.path() + u'/' + QString::fromUtf8(c.item));
    EXPECT_EQ(RQVexoActionSettingView::browseText(chosen, c.kind),
              QString::fromUtf8(c.text).replace(QStringLiteral("%1"), dir.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Items, Browse,
    ::testing::Values(
        BrowseCase{"EntryInAnApplicationsFolder", "share/applications/org.vexo.Notes.desktop", 1,
                   "Vexo Notes"},
        BrowseCase{"EntryInASubfolder", "share/applications/tools/org.vexo.Calc.desktop", 1, "Vexo Calc"},
        // A name that would not launch the entry is not used.
        BrowseCase{"EntryNotShown", "share/applications/org.vexo.Hidden.desktop", 1,
                   "file://%1/share/applications/org.vexo.Hidden.desktop"},
        BrowseCase{"EntryElsewhere", "Desktop/tool.desktop", 1, "file://%1/Desktop/tool.desktop"},
        BrowseCase{"File", "Docs/My Notes ü.txt", 2, "file://%1/Docs/My Notes ü.txt"},
        BrowseCase{"Folder", "Projects", 2, "file://%1/Projects/"},
        // The file kind keeps the file URL text wherever the item lies.
        BrowseCase{"EntryAsAFile", "share/applications/org.vexo.Notes.desktop", 2,
                   "file://%1/share/applications/org.vexo.Notes.desktop"}),
    [](const ::testing::TestParamInfo<BrowseCase>& info) { return std::string(info.param.name); });

// Browse for an application opens in the system's applications folder: the last data
// folder that has one. The user's own folder, once it exists, is in the sidebar; only
// without any system folder is it where the panel opens.
TEST_F(BrowseFixture, BrowseForAnApplicationStartsInTheSystemsFolder)
{
    RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
    const QString system = dir.path() + QStringLiteral("/share/applications");
    const QString user = home.data() + QStringLiteral("/applications");
    const QStringList filters{QStringLiteral("Applications (*.desktop)"), QStringLiteral("All files (*)")};
    ASSERT_FALSE(QFileInfo::exists(user));
    EXPECT_EQ(RQVexoActionSettingView::browseStart(RQActionTypeApplication),
              (OpenPanel::Start{system, filters, {}}));
    write(".local/share/applications/org.vexo.Mine.desktop",
          "[Desktop Entry]\nType=Application\nName=Mine\nExec=true\n");
    qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/.local/share")).toUtf8());
    const QString mine = dir.path() + QStringLiteral("/.local/share/applications");
    EXPECT_EQ(RQVexoActionSettingView::browseStart(RQActionTypeApplication),
              (OpenPanel::Start{system, filters, {QUrl::fromLocalFile(mine)}}));
    // Another data folder before the system's changes nothing; one after it is the system's.
    write("local/applications/org.vexo.Local.desktop",
          "[Desktop Entry]\nType=Application\nName=L\nExec=true\n");
    qputenv("XDG_DATA_DIRS", (dir.path() + QStringLiteral("/local:") + dir.path() + QStringLiteral("/share") +
                              u':' + dir.path() + QStringLiteral("/none"))
                                 .toUtf8());
    EXPECT_EQ(RQVexoActionSettingView::browseStart(RQActionTypeApplication).folder, system);
    qputenv("XDG_DATA_DIRS",
            (dir.path() + QStringLiteral("/share:") + dir.path() + QStringLiteral("/local")).toUtf8());
    EXPECT_EQ(RQVexoActionSettingView::browseStart(RQActionTypeApplication).folder,
              dir.path() + QStringLiteral("/local/applications"));
    // No system folder: the user's own.
    qputenv("XDG_DATA_DIRS", (dir.path() + QStringLiteral("/none")).toUtf8());
    EXPECT_EQ(RQVexoActionSettingView::browseStart(RQActionTypeApplication),
              (OpenPanel::Start{mine, filters, {QUrl::fromLocalFile(mine)}}));
    qputenv("XDG_DATA_HOME", home.data().toUtf8());
    // The filters in the interface language.
    RQChangeLanguage::setUserLanguage(QStringLiteral("zh-Hans"));
    EXPECT_EQ(RQVexoActionSettingView::browseStart(RQActionTypeApplication).nameFilters,
              (QStringList{QStringLiteral("应用程序 (*.desktop)"), QStringLiteral("所有文件 (*)")}));
    // A file or folder is looked for from home, among every item.
    EXPECT_EQ(RQVexoActionSettingView::browseStart(RQActionTypeFile), OpenPanel::Start{});
}

TEST_F(BrowseFixture, AFileTargetIsBookmarkedByItsPath)
{
    RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
    for (const char* item : {"Docs/My Notes ü.txt", "Projects"}) {
        const QString path = dir.path() + u'/' + QString::fromUtf8(item);
        const QString text = RQVexoActionSettingView::browseText(QUrl::fromLocalFile(path), RQActionTypeFile);
        RQVexoActionSettingView page;
        EXPECT_EQ(page.bookmarkFromURL(RQVexoActionSettingView::urlFromTargetText(text)), path.toUtf8())
            << item;
        EXPECT_EQ(page.bookmarkErrorWindow(), nullptr);
    }
}

// ---- The prompt window ----

class DeleteTipsWindow : public ::testing::Test
{
protected:
    void SetUp() override { RQChangeLanguage::setUserLanguage(QStringLiteral("en")); }
    TestHome home;
};

TEST_F(DeleteTipsWindow, OkOnlyCallsTheCallbackAndCancelOnlyCloses)
{
    QPointer<RQVexoDeleteTipsWindowController> window = new RQVexoDeleteTipsWindowController();
    window->show();
    window->reloadWithText(QStringLiteral("Delete <b>x</b>?"));
    EXPECT_EQ(window->text(), QStringLiteral("Delete <b>x</b>?"));
    EXPECT_EQ(window->sureBtn()->title(), QStringLiteral("OK"));
    EXPECT_EQ(window->cancelBtn()->title(), QStringLiteral("Cancel"));
    for (RQCustomButton* b : {window->sureBtn(), window->cancelBtn()}) {
        EXPECT_EQ(b->cornerRadius(), 20.0);
        EXPECT_EQ(b->backgroundNormalColor(), kAccent);
    }
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // Without a callback OK does nothing; the window stays.
    QTest::mouseClick(window->sureBtn(), Qt::LeftButton);
    spinFor(50);
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());

    QList<RQCustomButton*> calls;
    window->setDeleteSureBlock([&calls](RQCustomButton* b) { calls << b; });
    QTest::mouseClick(window->sureBtn(), Qt::LeftButton);
    EXPECT_EQ(calls, QList<RQCustomButton*>{window->sureBtn()});
    EXPECT_TRUE(window->isVisible());

    QTest::mouseClick(window->cancelBtn(), Qt::LeftButton);
    EXPECT_EQ(calls.size(), 1);
    EXPECT_TRUE(waitUntil([&] { return window.isNull(); }, 10000));
}

// A notice longer than the window (one that names a file's path) makes it taller, so
// every line shows; the lower-left corner stays where it was put.
TEST_F(DeleteTipsWindow, ALongTextMakesTheWindowTallerAndKeepsItsCorner)
{
    QPointer<RQVexoDeleteTipsWindowController> window = new RQVexoDeleteTipsWindowController();
    window->show();
    window->setFrameOrigin(QPoint(300, 200));
    window->reloadWithText(QStringLiteral("Delete a?"));
    const QSize base = window->size();
    EXPECT_EQ(base, QSize(360, 190));
    const QString path = QStringLiteral("/home/someone/.local/share/vexo-mouse/Library/Caches/ZRMSqlite/"
                                        "RQActionModel_v1.0.sqlite");
    window->reloadWithText(RQChangeLanguage::localizedString(
                               QStringLiteral("foundation_app_actionSetting_actionDatabaseDamagedTips"))
                               .replace(QStringLiteral("%@"), path));
    auto* label = window->findChild<QLabel*>(QStringLiteral("tipsTitleTF"));
    ASSERT_NE(label, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->width(), 360);
    EXPECT_GT(window->height(), 190);
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_EQ(window->frameOrigin(), QPoint(300, 200));
    window->reloadWithText(QStringLiteral("Delete b?"));
    EXPECT_EQ(window->size(), base);
    EXPECT_EQ(window->frameOrigin(), QPoint(300, 200));
    window->close();
}

} // namespace
