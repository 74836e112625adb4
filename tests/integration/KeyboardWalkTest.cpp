// The main window and the windows opened from it worked with the keyboard alone, on
// the private X server: every key goes through XTest, and after each one the test waits
// until the window has settled and checks what the key did (where the focus went and
// that its ring marks it, what a page shows, what the defaults file and the action
// database hold).
#include "app/RQVexoMainViewController.h"
#include "platform/Platform.h"
#include "platform/foundation/UserDefaults.h"
#include "services/support/RQChangeLanguage.h"
#include "settings/actions/RQActionStore.h"
#include "settings/actions/RQVexoActionCell.h"
#include "settings/actions/RQVexoActionSettingView.h"
#include "settings/actions/RQVexoDeleteTipsWindowController.h"
#include "settings/pages/RQAIAdaptView.h"
#include "settings/pages/RQListPickerViewController.h"
#include "settings/pages/RQSelectedLanguageCell.h"
#include "settings/pages/RQVexoLanguageSettingView.h"
#include "settings/pages/RQVexoOtherSettingCell.h"
#include "settings/pages/RQVexoOtherSettingSelectedListCell.h"
#include "settings/pages/XFVexoOtherSetting.h"
#include "support/StoredDefaults.h"
#include "support/TestHome.h"
#include "support/Wait.h"
#include "support/WindowManagerRig.h"
#include "support/XTestKeyboard.h"
#include "ui/controls/RQCustomButton.h"
#include "ui/controls/RQMainCustomButton.h"
#include "ui/controls/RQTitleView.h"
#include "ui/windows/Popover.h"
#include "ui/windows/RQAppAdaptWindowController.h"
#include "ui/windows/RQFoundationListViewController.h"
#include "ui/windows/RQVexoVersionWindowController.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QWindow>

#include <X11/keysym.h>

#include <gtest/gtest.h>

namespace {

std::string nameOf(const QWidget* w)
{
    if (!w)
        return "(nothing)";
    const QString name =
        w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    return name.toStdString();
}

template <typename T> T* shownWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<T*>(w); window && window->isVisible())
            return window;
    return nullptr;
}

class KeyboardWalk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keyboard.isValid());
        RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
        platform = Platform::createFake();
        controller = std::make_unique<RQVexoMainViewController>(*platform);
        controller->resize(860, 600);
        controller->move(120, 80);
        controller->show();
        // The window the user has brought to the front, as a click on it or the window
        // manager would; from here on only keys.
        controller->activateWindow();
        ASSERT_TRUE(waitUntil(
            [&] {
                return controller->windowHandle() && controller->windowHandle()->isExposed() &&
                       controller->isActiveWindow() && QApplication::focusWidget();
            },
            20000))
            << "the main window is not active";
    }
    void TearDown() override
    {
        controller.reset();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<RQVexoDeleteTipsWindowController*>(w) ||
                qobject_cast<RQAppAdaptWindowController*>(w) ||
                qobject_cast<RQVexoVersionWindowController*>(w) || qobject_cast<Popover*>(w))
                delete w;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    RQVexoLanguageSettingView* language() const { return controller->vexoLanguageSettingView(); }
    RQVexoActionSettingView* actions() const { return controller->vexoActionSettingView(); }
    RQVexoDeleteTipsWindowController* tips() const { return actions()->vexoDeleteTipsWindowController(); }

    // The focus ring shown inside `root`: a child of the widget it marks.
    static QWidget* ring(const QWidget* root)
    {
        for (QWidget* ring : root->findChildren<QWidget*>(QStringLiteral("focusRing")))
            if (ring->isVisible())
                return ring;
        return nullptr;
    }
    // The widget the ring of a window marks, or nothing when it shows none.
    static QWidget* marked(const QWidget* root)
    {
        QWidget* shown = ring(root);
        return shown ? shown->parentWidget() : nullptr;
    }

    // Presses a key once.
    void tap(quint32 keysym) { ASSERT_TRUE(keyboard.tapKeysym(keysym)); }

    // What the ring marks while `focus` has the focus: the widget, or in a list its
    // current row.
    static QWidget* markFor(QWidget* focus)
    {
        if (auto* view = qobject_cast<QAbstractItemView*>(focus))
            if (QWidget* row = view->indexWidget(view->currentIndex()))
                return row;
        return focus;
    }
    // Presses Tab (Shift+Tab) once and waits until the focus has moved to another widget;
    // the widget it went to, which the ring must mark.
    QWidget* step(bool backwards)
    {
        QWidget* before = QApplication::focusWidget();
        if (!keyboard.tapKeysym(backwards ? XK_ISO_Left_Tab : XK_Tab))
            return nullptr;
        if (!waitUntil([&] { return QApplication::focusWidget() && QApplication::focusWidget() != before; }))
            return nullptr;
        QWidget* now = QApplication::focusWidget();
        EXPECT_TRUE(waitUntil([&] { return marked(controller.get()) == markFor(now); }))
            << "no focus ring on " << nameOf(now);
        return now;
    }
    // Tabs until `target` has the focus, each step checked; the widgets passed on the way.
    QList<QWidget*> tabTo(QWidget* target, bool backwards = false)
    {
        QList<QWidget*> passed;
        for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i) {
            QWidget* now = step(backwards);
            if (!now) {
                ADD_FAILURE() << "Tab does not move the focus on from "
                              << nameOf(passed.isEmpty() ? nullptr : passed.last());
                return passed;
            }
            passed << now;
        }
        EXPECT_EQ(QApplication::focusWidget(), target)
            << nameOf(target) << " is not reached; the focus is on " << nameOf(QApplication::focusWidget());
        return passed;
    }

    // The list button of a row of the other-settings page (rebuilt with the row).
    QPushButton* otherListButton(int row) const
    {
        auto* cell = qobject_cast<RQVexoOtherSettingSelectedListCell*>(
            controller->otherSettingView()->settingTableView()->cellWidget(row, 0));
        return cell ? cell->settingSelectedBtn() : nullptr;
    }
    // Opens the page of a tab with the keys.
    void openPage(RQMainCustomButton* tab, QWidget* page)
    {
        tabTo(tab);
        ASSERT_FALSE(HasFailure());
        tap(XK_Return);
        ASSERT_TRUE(waitUntil([&] { return controller->visiblePage() == page; }));
    }
    // Space on the focused button opens its picker, which gets the keyboard.
    RQListPickerViewController* openPicker()
    {
        tap(XK_space);
        RQListPickerViewController* picker = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            Popover* popover = controller->presentedPopover();
            picker = popover && popover->isVisible()
                         ? qobject_cast<RQListPickerViewController*>(popover->contentWidget())
                         : nullptr;
            return picker && picker->listTableView()->hasFocus();
        })) << "no picker with the keyboard";
        return picker;
    }

    TestHome home;
    XTestKeyboard keyboard;
    std::unique_ptr<Platform> platform;
    std::unique_ptr<RQVexoMainViewController> controller;
};

// The keyboard walk under a window manager that frames and focuses windows, started
// before the main window is shown.
class KeyboardWalkUnderOpenbox : public KeyboardWalk
{
protected:
    void SetUp() override
    {
        const QString problem = manager.start();
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        KeyboardWalk::SetUp();
    }

    // The pixels of `widget` as the X server shows them and as the window draws that part
    // of itself afresh differ nowhere.
    static bool screenShowsAsDrawn(QWidget* widget)
    {
        QWidget* window = widget->window();
        const QRect inWindow(widget->mapTo(window, QPoint(0, 0)), widget->size());
        const QImage drawn = window->grab(inWindow).toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint origin = window->mapToGlobal(inWindow.topLeft());
        const QImage shown = QGuiApplication::primaryScreen()
                                 ->grabWindow(0, origin.x(), origin.y(), inWindow.width(), inWindow.height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        if (drawn.size() != shown.size())
            return false;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor a = drawn.pixelColor(x, y), b = shown.pixelColor(x, y);
                if (std::abs(a.red() - b.red()) > 16 || std::abs(a.green() - b.green()) > 16 ||
                    std::abs(a.blue() - b.blue()) > 16)
                    return false;
            }
        return true;
    }

    WindowManagerRig manager{WindowManagerRig::Kind::Openbox};
};

// Tab reaches the title-bar buttons, the tabs and every control of the language page in
// reading order, each with the ring; Shift+Tab walks back the same way.
TEST_F(KeyboardWalk, TabAndShiftTabWalkTheWindowInReadingOrder)
{
    RQVexoLanguageSettingView* page = language();
    ASSERT_TRUE(waitUntil([&] { return controller->visiblePage() == page; }));
    const QList<QWidget*> order = {controller->titleColorBtn(),
                                   controller->helpBtn(),
                                   controller->titleLanguageBtn(),
                                   controller->appBtn(),
                                   controller->languageBtn(),
                                   controller->actionBtn(),
                                   controller->otherBtn(),
                                   page->dictationLanguageBtn(),
                                   page->dictationSymbolBtn(),
                                   page->translationOriginalLanguageBtn(),
                                   page->translationChangeToButton(),
                                   page->translationTargetLanguageBtn(),
                                   page->worldTranslationSwitchBtn(),
                                   page->worldTranslationOriginalLanguageBtn(),
                                   page->worldTranslationChangeToButton(),
                                   page->worldTranslationTargetLanguageBtn()};
    // The activated window starts at its first control.
    ASSERT_TRUE(waitUntil([&] { return marked(controller.get()) == order.first(); }))
        << nameOf(QApplication::focusWidget());

    QList<QWidget*> forwards;
    for (qsizetype i = 1; i < order.size(); ++i) {
        QWidget* now = step(false);
        ASSERT_NE(now, nullptr) << "after " << nameOf(order.at(i - 1));
        forwards << now;
    }
    EXPECT_EQ(forwards, order.mid(1));
    // Round to the first again, then back the same way.
    ASSERT_EQ(step(false), order.first());
    QList<QWidget*> backwards;
    for (qsizetype i = 0; i < order.size(); ++i) {
        QWidget* now = step(true);
        ASSERT_NE(now, nullptr);
        backwards.prepend(now);
    }
    EXPECT_EQ(backwards, order);
    // The ring is drawn over the widget, as large as it.
    QWidget* shown = ring(controller.get());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->parentWidget(), order.first());
    EXPECT_EQ(shown->geometry(), order.first()->rect());
}

// The walk of a new user without a mouse: a dictation language chosen in its picker, a
// switch turned, the other-settings switch turned, a web action added, marked and
// deleted after a prompt cancelled once, a notice answered, and what is stored read back.
TEST_F(KeyboardWalk, LanguageSwitchAndActionWithKeysAlone)
{
    RQVexoLanguageSettingView* page = language();
    ASSERT_TRUE(waitUntil([&] { return controller->visiblePage() == page; }));

    // The dictation language: Space opens the picker, the arrows move, Return chooses.
    tabTo(page->dictationLanguageBtn());
    ASSERT_FALSE(HasFailure());
    tap(XK_space);
    ASSERT_TRUE(waitUntil(
        [&] { return controller->presentedPopover() && controller->presentedPopover()->isVisible(); }));
    auto* picker = qobject_cast<RQListPickerViewController*>(controller->presentedPopover()->contentWidget());
    ASSERT_NE(picker, nullptr);
    QTableWidget* list = picker->listTableView();
    ASSERT_GT(list->rowCount(), 3);
    // It opens on the language in effect; Up goes on to the first row.
    ASSERT_TRUE(waitUntil([&] { return list->hasFocus() && list->currentRow() >= 0; }))
        << "the picker has no keyboard";
    for (int row = list->currentRow(); row > 0; --row) {
        tap(XK_Up);
        ASSERT_TRUE(waitUntil([&] { return list->currentRow() == row - 1; })) << row;
    }
    EXPECT_TRUE(waitUntil([&] { return marked(controller->presentedPopover()) == picker->cellAt(0); }));
    for (int row : {1, 2}) {
        tap(XK_Down);
        ASSERT_TRUE(waitUntil([&] { return list->currentRow() == row; })) << row;
        EXPECT_TRUE(waitUntil([&] { return marked(controller->presentedPopover()) == picker->cellAt(row); }));
    }
    tap(XK_Up);
    ASSERT_TRUE(waitUntil([&] { return list->currentRow() == 1; }));
    tap(XK_Down);
    ASSERT_TRUE(waitUntil([&] { return list->currentRow() == 2; }));
    const QString chosen = picker->cellAt(2)->name()->text();
    QPointer<Popover> popover = controller->presentedPopover();
    tap(XK_Return);
    ASSERT_TRUE(waitUntil([&] { return popover.isNull() || !popover->isVisible(); })) << "the picker stays";
    EXPECT_EQ(page->dictationLanguageBtn()->text(), chosen);
    EXPECT_EQ(StoredDefaults::value(home, QStringLiteral("dictationString")).toString(), chosen);
    EXPECT_FALSE(StoredDefaults::value(home, QStringLiteral("dictationValue")).toString().isEmpty());
    // The focus is back where it was.
    ASSERT_TRUE(waitUntil([&] { return marked(controller.get()) == page->dictationLanguageBtn(); }));

    // A switch: Space turns it, Return turns it back, and again; the focus stays on it.
    tabTo(page->dictationSymbolBtn());
    ASSERT_FALSE(HasFailure());
    const bool symbols = StoredDefaults::value(home, QStringLiteral("k_symbolSwitchOn")).toBool();
    for (quint32 key : {quint32(XK_space), quint32(XK_Return), quint32(XK_space)}) {
        const bool before = StoredDefaults::value(home, QStringLiteral("k_symbolSwitchOn")).toBool();
        tap(key);
        ASSERT_TRUE(waitUntil([&] {
            return StoredDefaults::value(home, QStringLiteral("k_symbolSwitchOn")).toBool() != before;
        })) << "key "
            << key;
        EXPECT_EQ(page->dictationSymbolBtn()->accessibleName(),
                  before ? QStringLiteral("off") : QStringLiteral("on"));
        EXPECT_EQ(QApplication::focusWidget(), page->dictationSymbolBtn());
    }
    EXPECT_NE(StoredDefaults::value(home, QStringLiteral("k_symbolSwitchOn")).toBool(), symbols);

    // A tab opens its page with Return: the other settings, whose switch is rebuilt when
    // turned and keeps the focus.
    tabTo(controller->otherBtn(), true);
    ASSERT_FALSE(HasFailure());
    tap(XK_Return);
    XFVexoOtherSetting* other = controller->otherSettingView();
    ASSERT_TRUE(waitUntil([&] { return controller->visiblePage() == other; }));
    const auto startSwitch = [&]() -> QWidget* {
        auto* cell = qobject_cast<RQVexoOtherSettingCell*>(other->settingTableView()->cellWidget(1, 0));
        return cell ? cell->switchBtn() : nullptr;
    };
    tabTo(startSwitch());
    ASSERT_FALSE(HasFailure());
    const bool startOn = StoredDefaults::value(home, QStringLiteral("k_appListSwitchOn")).toBool();
    tap(XK_space);
    ASSERT_TRUE(waitUntil([&] {
        return StoredDefaults::value(home, QStringLiteral("k_appListSwitchOn")).toBool() != startOn &&
               startSwitch() && QApplication::focusWidget() == startSwitch() &&
               marked(controller.get()) == startSwitch();
    })) << "the focus is on "
        << nameOf(QApplication::focusWidget());

    // The actions page; a web action typed and added with Return in the target field.
    tabTo(controller->actionBtn(), true);
    ASSERT_FALSE(HasFailure());
    tap(XK_space);
    RQVexoActionSettingView* actionsPage = actions();
    ASSERT_TRUE(waitUntil([&] { return controller->visiblePage() == actionsPage; }));
    tabTo(actionsPage->actionNameTF());
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(keyboard.type(QStringLiteral("wiki")));
    ASSERT_TRUE(waitUntil([&] { return actionsPage->actionNameTF()->text() == QStringLiteral("wiki"); }));
    // Then the kinds, one by one, and the target.
    EXPECT_EQ(tabTo(actionsPage->actionDetailTF()),
              (QList<QWidget*>{actionsPage->addressBtn(), actionsPage->applicationBtn(),
                               actionsPage->fileBtn(), actionsPage->actionDetailTF()}));
    ASSERT_TRUE(keyboard.type(QStringLiteral("https://wiki.example.test")));
    ASSERT_TRUE(waitUntil([&] {
        return actionsPage->actionDetailTF()->text() == QStringLiteral("https://wiki.example.test");
    }));
    tap(XK_Return);
    ASSERT_TRUE(waitUntil([&] { return RQActionStore::allActions().size() == 1; })) << "Return does not add";
    EXPECT_EQ(RQActionStore::allActions().first().name, QStringLiteral("wiki"));
    EXPECT_EQ(RQActionStore::allActions().first().url, QStringLiteral("https://wiki.example.test"));
    EXPECT_EQ(RQActionStore::allActions().first().type, RQActionTypeWebAddress);
    ASSERT_TRUE(waitUntil([&] { return actionsPage->content().size() == 1; }));
    EXPECT_TRUE(actionsPage->actionNameTF()->text().isEmpty());

    // Return in the empty fields: a notice that takes the focus, with OK alone and the
    // application's title; Return closes it and the focus comes back to the field.
    tap(XK_Return);
    ASSERT_TRUE(waitUntil([&] {
        return tips() && tips()->isActiveWindow() && QApplication::focusWidget() == tips()->sureBtn() &&
               marked(tips()) == tips()->sureBtn();
    })) << "the notice does not take the focus";
    EXPECT_EQ(tips()->text(), QStringLiteral("Enter a name and a target to add an action."));
    EXPECT_FALSE(tips()->cancelBtn()->isVisible());
    EXPECT_EQ(tips()->windowTitle(), QStringLiteral("Vexo Voice Mouse"));
    QPointer<RQVexoDeleteTipsWindowController> notice = tips();
    tap(XK_Return);
    ASSERT_TRUE(waitUntil([&] { return notice.isNull(); })) << "Return does not close the notice";
    ASSERT_TRUE(waitUntil([&] {
        return controller->isActiveWindow() && QApplication::focusWidget() == actionsPage->actionDetailTF();
    })) << "the focus is on "
        << nameOf(QApplication::focusWidget());
    EXPECT_EQ(RQActionStore::allActions().size(), 1);

    // The list: Tab reaches it, its first action is current, Space marks it.
    tabTo(actionsPage->actionTableView());
    ASSERT_FALSE(HasFailure());
    QTableWidget* table = actionsPage->actionTableView();
    auto* row = qobject_cast<RQVexoActionCell*>(table->cellWidget(1, 0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(table->currentRow(), 1);
    EXPECT_EQ(marked(controller.get()), row);
    tap(XK_space);
    ASSERT_TRUE(waitUntil([&] { return actionsPage->content().at(0).selected; })) << "Space does not mark";

    // Delete, back before the list: a prompt with cancel that takes the focus on OK;
    // Escape cancels it and deletes nothing.
    tabTo(actionsPage->deleteBtn(), true);
    ASSERT_FALSE(HasFailure());
    tap(XK_space);
    ASSERT_TRUE(waitUntil([&] {
        return tips() && tips()->isActiveWindow() && QApplication::focusWidget() == tips()->sureBtn();
    })) << "the prompt does not take the focus";
    EXPECT_EQ(tips()->text(), QStringLiteral("Delete wiki?"));
    EXPECT_TRUE(tips()->cancelBtn()->isVisible());
    EXPECT_EQ(tips()->windowTitle(), QStringLiteral("Delete"));
    QPointer<RQVexoDeleteTipsWindowController> prompt = tips();
    tap(XK_Escape);
    ASSERT_TRUE(waitUntil([&] { return prompt.isNull(); })) << "Escape does not cancel the prompt";
    ASSERT_TRUE(waitUntil([&] {
        return controller->isActiveWindow() && QApplication::focusWidget() == actionsPage->deleteBtn();
    }));
    EXPECT_EQ(RQActionStore::allActions().size(), 1);

    // Return on delete, then Return on the prompt's OK: the action goes.
    tap(XK_Return);
    ASSERT_TRUE(waitUntil([&] { return tips() && tips()->isActiveWindow(); }));
    prompt = tips();
    tap(XK_Return);
    ASSERT_TRUE(waitUntil([&] { return prompt.isNull(); }));
    EXPECT_TRUE(RQActionStore::allActions().isEmpty());
    EXPECT_TRUE(actionsPage->content().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return controller->isActiveWindow(); }));
}

// The notice window takes the focus and answers Return and Escape with its one button;
// it carries the application's title.
TEST_F(KeyboardWalk, NoticeTakesTheFocusAndAnswersReturnAndEscape)
{
    tabTo(controller->appBtn());
    ASSERT_FALSE(HasFailure());
    tap(XK_Return);
    RQAIAdaptView* adapt = controller->aiAdaptView();
    ASSERT_TRUE(waitUntil([&] { return controller->visiblePage() == adapt; }));
    tabTo(adapt->updateBtn());
    ASSERT_FALSE(HasFailure());
    for (quint32 answer : {quint32(XK_Return), quint32(XK_Escape)}) {
        tap(XK_space);
        QPointer<RQAppAdaptWindowController> notice;
        ASSERT_TRUE(waitUntil([&] {
            notice = shownWindow<RQAppAdaptWindowController>();
            return notice && notice->isActiveWindow() && marked(notice) != nullptr;
        })) << "the notice does not take the focus";
        EXPECT_EQ(notice->windowTitle(), QStringLiteral("Vexo Voice Mouse"));
        EXPECT_EQ(notice->findChildren<QPushButton*>().size(), 1);
        tap(answer);
        ASSERT_TRUE(waitUntil([&] { return notice.isNull(); })) << "key " << answer;
        ASSERT_TRUE(waitUntil([&] {
            return controller->isActiveWindow() && QApplication::focusWidget() == adapt->updateBtn();
        }));
    }
}

// The status menu, kept by its popover as the application keeps it, opens with no row
// current every time: the first Down goes to the first row, Up to the last. Version,
// chosen with the arrows and Return, takes the focus and Escape closes it; at the next
// opening the same keys choose Version again.
TEST_F(KeyboardWalk, TheMenuOpensWithNoRowCurrentAndTheSameKeysChooseTheSameRow)
{
    auto popover = std::make_unique<Popover>();
    auto* menu = new RQFoundationListViewController();
    popover->setContentWidget(menu);
    QTableWidget* list = menu->listTableview();
    const auto open = [&] {
        popover->showRelativeToRect(QRect(QPoint(1200, 0), QSize(24, 24)));
        ASSERT_TRUE(waitUntil([&] { return popover->isVisible() && list->hasFocus(); }))
            << "the menu has no keyboard";
        EXPECT_EQ(list->currentRow(), -1) << "a row is current as the menu opens";
        // The ring marks the menu as a whole, no row of it.
        EXPECT_TRUE(waitUntil([&] { return marked(popover.get()) == list; }))
            << nameOf(marked(popover.get()));
    };

    // Up goes to the last row (Quit, not chosen: Escape closes the menu).
    open();
    ASSERT_FALSE(HasFailure());
    tap(XK_Up);
    ASSERT_TRUE(waitUntil([&] { return list->currentRow() == 4; })) << list->currentRow();
    tap(XK_Escape);
    ASSERT_TRUE(waitUntil([&] { return !popover->isVisible(); }));

    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        open();
        ASSERT_FALSE(HasFailure());
        for (int row : {0, 1, 2}) {
            tap(XK_Down);
            ASSERT_TRUE(waitUntil([&] { return list->currentRow() == row; })) << list->currentRow();
            EXPECT_TRUE(waitUntil([&] { return marked(popover.get()) == list->cellWidget(row, 0); }));
        }
        tap(XK_Return);
        QPointer<RQVexoVersionWindowController> version;
        ASSERT_TRUE(waitUntil([&] {
            version = shownWindow<RQVexoVersionWindowController>();
            return version && version->isActiveWindow();
        })) << "the version window does not take the focus";
        EXPECT_FALSE(popover->isVisible());
        EXPECT_EQ(version->windowTitle(), QStringLiteral("Current version"));
        EXPECT_EQ(QApplication::focusWidget(), version->sureBtn());
        tap(XK_Escape);
        ASSERT_TRUE(waitUntil([&] { return version.isNull(); }))
            << "Escape does not close the version window";
    }
}

// Every picker opens on the choice in effect, current and marked by the ring; Escape
// closes it and the focus is back on its button.
TEST_F(KeyboardWalk, EveryPickerOpensOnTheChoiceInEffect)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const struct
    {
        const char* valueKey;
        const char* value;
        const char* displayKey;
        const char* display;
    } stored[] = {{"dictationValue", "64", "dictationString", "Vietnamese"},
                  {"translationTargetValue", "64", "translationTargetString", "Vietnamese"},
                  {"k_wordOriginalTranslationValue", "3", "wordOriginalTranslationString", "English(US)"},
                  {"k_wordTargetTranslationValue", "27", "wordTargetTranslationString", "Indonesian"}};
    for (const auto& pair : stored) {
        defaults.setObject(QString::fromUtf8(pair.value), QString::fromLatin1(pair.valueKey));
        defaults.setObject(QString::fromUtf8(pair.display), QString::fromLatin1(pair.displayKey));
    }
    defaults.setObject(QStringLiteral("Google"), QStringLiteral("K_searchEngineString"));
    defaults.setObject(QStringLiteral("engine two"), QStringLiteral("K_languageEngineString"));
    // In China the dictation picker lists the first file, longer than the picker: its last
    // entry is scrolled into view.
    defaults.setObject(QStringLiteral("CN"), QStringLiteral("CountriesCode"));
    ASSERT_TRUE(defaults.synchronize());

    const auto expectOpensOn = [&](QWidget* button, const QString& inEffect) {
        SCOPED_TRACE(inEffect.toStdString());
        tabTo(button);
        ASSERT_FALSE(HasFailure());
        RQListPickerViewController* picker = openPicker();
        ASSERT_NE(picker, nullptr);
        QTableWidget* list = picker->listTableView();
        ASSERT_GE(list->currentRow(), 0);
        EXPECT_EQ(picker->cellAt(list->currentRow())->name()->text(), inEffect);
        EXPECT_TRUE(waitUntil(
            [&] { return marked(controller->presentedPopover()) == picker->cellAt(list->currentRow()); }));
        // In view, inside the list.
        EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(list->currentIndex())));
        QPointer<Popover> popover = controller->presentedPopover();
        tap(XK_Escape);
        ASSERT_TRUE(waitUntil([&] { return popover.isNull() || !popover->isVisible(); }));
        EXPECT_TRUE(waitUntil([&] {
            return QApplication::focusWidget() == button && marked(controller.get()) == button;
        })) << nameOf(QApplication::focusWidget());
    };

    RQVexoLanguageSettingView* page = language();
    ASSERT_TRUE(waitUntil([&] { return controller->visiblePage() == page; }));
    expectOpensOn(page->dictationLanguageBtn(), QStringLiteral("Vietnamese"));
    expectOpensOn(page->translationTargetLanguageBtn(), QStringLiteral("Vietnamese"));
    expectOpensOn(page->worldTranslationOriginalLanguageBtn(), QStringLiteral("English(US)"));
    expectOpensOn(page->worldTranslationTargetLanguageBtn(), QStringLiteral("Indonesian"));

    openPage(controller->otherBtn(), controller->otherSettingView());
    ASSERT_FALSE(HasFailure());
    expectOpensOn(otherListButton(3), QStringLiteral("Google"));
    expectOpensOn(otherListButton(4), QStringLiteral("engine two"));
}

// A choice in the search-engine picker is stored and shown, and the focus is on the
// row's button again, with the ring: the next Tab goes on to the language engine.
TEST_F(KeyboardWalk, TheSearchEnginePickerGivesTheFocusBackToItsButton)
{
    UserDefaults::standardUserDefaults().setObject(QStringLiteral("Google"),
                                                   QStringLiteral("K_searchEngineString"));
    openPage(controller->otherBtn(), controller->otherSettingView());
    ASSERT_FALSE(HasFailure());
    tabTo(otherListButton(3));
    ASSERT_FALSE(HasFailure());
    RQListPickerViewController* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    // Baidu, the first row.
    QTableWidget* list = picker->listTableView();
    for (int row = list->currentRow(); row > 0; --row) {
        tap(XK_Up);
        ASSERT_TRUE(waitUntil([&] { return list->currentRow() == row - 1; })) << row;
    }
    ASSERT_EQ(picker->cellAt(0)->name()->text(), QStringLiteral("Baidu"));
    QPointer<Popover> popover = controller->presentedPopover();
    tap(XK_Return);
    ASSERT_TRUE(waitUntil([&] { return popover.isNull() || !popover->isVisible(); })) << "the picker stays";
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("K_searchEngineString")),
              QStringLiteral("Baidu"));
    ASSERT_TRUE(waitUntil([&] {
        QPushButton* button = otherListButton(3);
        return button && button->text() == QStringLiteral("Baidu") && QApplication::focusWidget() == button &&
               marked(controller.get()) == button;
    })) << "the focus is on "
        << nameOf(QApplication::focusWidget());
    EXPECT_EQ(step(false), otherListButton(4));
}

// Under openbox: Tab on from the title bar's buttons leaves nothing of the ring or of the
// button's look drawn where the focus was (the screen shows the title bar as it draws
// itself), and the search-engine picker fills its popover, with no margin beside its
// list.
TEST_F(KeyboardWalkUnderOpenbox, TheTitleBarKeepsNoMarkAndAPickerFillsItsPopover)
{
    QWidget* bar = controller->titleBarView();
    for (QWidget* button : {controller->helpBtn(), controller->titleLanguageBtn(), controller->appBtn()}) {
        SCOPED_TRACE(nameOf(button));
        tabTo(button);
        ASSERT_FALSE(HasFailure());
        EXPECT_TRUE(waitUntil([&] { return screenShowsAsDrawn(bar); }))
            << "the screen shows what the title bar does not draw";
    }

    openPage(controller->otherBtn(), controller->otherSettingView());
    ASSERT_FALSE(HasFailure());
    tabTo(otherListButton(3));
    ASSERT_FALSE(HasFailure());
    RQListPickerViewController* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    Popover* popover = controller->presentedPopover();
    EXPECT_EQ(popover->size(), picker->size());
    EXPECT_TRUE(waitUntil([&] { return screenShowsAsDrawn(popover); }));
    // Below the two rows, across the whole popover: the list's own white.
    const QRect frame(popover->mapToGlobal(QPoint(0, 0)), popover->size());
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                             .toImage();
    const int y = 2 * RQListPickerViewController::kRowHeight + 8;
    ASSERT_LT(y, shown.height());
    int notWhite = -1;
    for (int x = 4; x < shown.width() - 4 && notWhite < 0; ++x)
        if (shown.pixelColor(x, y) != QColor(Qt::white))
            notWhite = x;
    EXPECT_EQ(notWhite, -1) << "not the list's white at " << notWhite << "," << y << " of a popover "
                            << shown.width() << " wide";
}

} // namespace
