// The word-translation forms no feature opens, reached through their API: translation
// of the panel view and of the text view through iFlytek machine translation (checked
// by its stand-in), the source language guessed from the text when the settings name
// none, the text view's hiding 5 seconds after the pointer leaves, its links, and the
// image window whose every click opens one window-controller panel.
#include "doubles/FakeMainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "services/net/RQHttpManager.h"
#include "services/support/RQChangeLanguage.h"
#include "support/IflytekTranslationStandIn.h"
#include "support/StandInHttpsServer.h"
#include "support/TestHome.h"
#include "support/TestServiceSettings.h"
#include "support/TopLevelWindows.h"
#include "support/Wait.h"
#include "support/WordLanguageDefaults.h"
#include "ui/controls/RQColor.h"
#include "ui/controls/RQCustomButton.h"
#include "ui/controls/RQFont.h"
#include "ui/controls/RQLineLimitedTextField.h"
#include "ui/controls/RQVexoCustomButton.h"
#include "ui/controls/RQWorldTranslationButton.h"
#include "ui/windows/RQVexoWorldTranslationImageViewWindowController.h"
#include "ui/windows/RQVexoWorldTranslationView.h"
#include "ui/windows/RQVexoWorldTranslationWindowController.h"
#include "ui/windows/RQWorldTranslationTextView.h"
#include "ui/windows/RQWorldTranslationTextWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using Server = StandInHttpsServer;

// The single text every failed translation must show, compared with the form's answer field in the
// failure test.
const QString kFailed = QStringLiteral("翻译未成功");

// Closes all open windows of the three form types. Both fixtures' TearDown and each image-window
// case call it, so a window left by one case is not counted by TopLevelWindows::visible in the
// next.
void closeEverything()
{
    TopLevelWindows::close<RQWorldTranslationTextWindow, RQVexoWorldTranslationWindowController,
                           RQVexoWorldTranslationImageViewWindowController>();
}

// Sends a synthetic enter event straight to the widget at local point (10, 10), with the global
// position mapped from it. The hiding tests use it to stand for the pointer coming in.
void enter(QWidget* widget)
{
    const QPointF local(10, 10);
    QEnterEvent event(local, local, widget->mapToGlobal(local));
    QApplication::sendEvent(widget, &event);
}

// Sends a bare Leave event to the widget, which the hiding tests treat as the pointer going out.
void leave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

// A left press and release as the window system delivers them, at `at` in the window.
void leftClick(QWidget* window, const QPoint& at = QPoint(5, 5))
{
    // The press may close the window it lands on.
    QPointer<QWindow> handle = window->windowHandle();
    // The press goes to the window handle rather than the widget, as a system click would. If the
    // press destroys the handle, the QPointer becomes null and the release is skipped instead of
    // going to a deleted window.
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, at);
    if (handle)
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, at);
    // Lets work posted by the click run before the caller checks what it opened or closed.
    QCoreApplication::processEvents();
}

void clickButton(QWidget* button)
{
    // Clicks at the button's centre through QTest, so the button's own mouse handling runs as for
    // a real click.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

// One of the two views that translate through iFlytek: how to open it on a text, and
// where it shows the answer.
struct Form
{
    // Label used in SCOPED_TRACE so a failing case names its form.
    const char* name;
    // Creates and shows the window on the given queue; the caller owns it and deletes it.
    std::function<RQWorldTranslationTextWindow*(MainQueue&)> open;
    // Reads the form's answer: the panel view's line field, or the text view's translation edit as
    // plain text.
    std::function<QString(RQWorldTranslationTextWindow*)> answer;
    // Starts a translation: the panel view through translationWithText, the text view through
    // takeSelectedText, which also fills its origin edit.
    std::function<void(RQWorldTranslationTextWindow*, const QString&)> translate;
};

// Index 0 is the panel view and index 1 the text view. Later tests pick forms by index, so this
// order matters.
const Form kForms[] = {
    {"panel view",
     [](MainQueue& queue) {
         auto* w = new RQWorldTranslationTextWindow(queue);
         w->orderFrontAtPanelOrigin();
         return w;
     },
     [](RQWorldTranslationTextWindow* w) { return w->view()->worldTranslationTF()->text(); },
     [](RQWorldTranslationTextWindow* w, const QString& text) { w->view()->translationWithText(text); }},
    {"text view",
     [](MainQueue& queue) {
         // Built through the withTextView factory, so view() of this window is null (checked
         // below) and its parts are reached through textView().
         auto* w = RQWorldTranslationTextWindow::withTextView(queue);
         w->orderFrontAtPanelOrigin();
         return w;
     },
     [](RQWorldTranslationTextWindow* w) { return w->textView()->translationTextView()->toPlainText(); },
     [](RQWorldTranslationTextWindow* w, const QString& text) { w->textView()->takeSelectedText(text); }},
};

class WordTranslationWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.allowHeaders(IflytekTranslationStandIn::allowedHeaders());
        ASSERT_TRUE(server.start());
        TestServiceSettings::write({{QStringLiteral("iflytek/ots_host"), server.hostSetting()}});
        // English UI language, so titles such as Copy and Translation Settings compare in English.
        RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
        // Default word languages en to cn; the failure and text-view tests rely on these when they
        // expect a request from en to cn.
        WordLanguageDefaults::write(QStringLiteral("en"), QStringLiteral("cn"));
    }
    void TearDown() override
    {
        // Restores the timeout scale that the failure test lowers, so later tests get normal
        // timeouts.
        RQHttpManager::setTimeoutScaleForTesting(1.0);
        // Closes every form still open, including one that a failed ASSERT left undeleted.
        closeEverything();
        EXPECT_TRUE(server.violations().isEmpty()) << server.violations().join("\n").toStdString();
        // An expectation that no request consumed fails here.
        EXPECT_EQ(server.pendingExchanges(), 0);
    }

    // The request the stand-in expects: the body exactly, with the application id, the
    // languages ("from" left out when there is none) and the text in Base64.
    Server::Expectation expectation(const QString& from, const QString& to, const QString& text) const
    {
        // Builds the param object with the test app id. from is passed even when empty and is
        // removed below.
        QJsonObject param = IflytekTranslationStandIn::param(
            QString::fromLatin1(TestServiceSettings::iflytekAppId), from, to, text);
        // An empty from means the text gave no guess. The request must then carry no from key at
        // all rather than an empty one, as in the case of the text 42.
        if (from.isEmpty()) {
            // QJsonObject::value and toObject return copies, so business is taken out, edited,
            // then inserted back.
            QJsonObject business = param.value(QStringLiteral("business")).toObject();
            business.remove(QStringLiteral("from"));
            param.insert(QStringLiteral("business"), business);
        }
        return IflytekTranslationStandIn::expectation(
            QString::fromLatin1(TestServiceSettings::iflytekApiKey),
            QString::fromLatin1(TestServiceSettings::iflytekApiSecret), param);
    }
    void expect(const QString& from, const QString& to, const QString& text, const Server::Reply& reply,
                bool repeatedly = false)
    {
        // repeatedly lets one exchange also answer a resent request, which a closed connection
        // causes.
        if (repeatedly)
            server.expectRepeatedly(expectation(from, to, text), reply);
        else
            server.expect(expectation(from, to, text), reply);
    }
    // A successful reply whose result pairs the source text with the translated text dst.
    static Server::Reply translated(const QString& src, const QString& dst)
    {
        return IflytekTranslationStandIn::reply(IflytekTranslationStandIn::result(src, dst));
    }

    TestHome home;
    Server server;
    FakeMainQueue queue;
};

TEST_F(WordTranslationWindows, TheSourceLanguageIsTheSettingsOrTheTextsGuess)
{
    struct Case
    {
        // nullopt leaves the source setting absent, while QString() stores it empty; sentFrom is
        // the from value the request must carry.
        std::optional<QString> source;
        QString text;
        QString sentFrom;
    };
    // Cases cover a setting that wins over the text's script, absent and empty settings guessed
    // from Han, Kana and Latin text, and digits that give no guess at all.
    const std::vector<Case> cases = {
        {QStringLiteral("en"), QStringLiteral("Where is the nearest subway station?"), QStringLiteral("en")},
        // The settings win over the text.
        {QStringLiteral("ja"), QStringLiteral("最近的地铁站在哪里？"), QStringLiteral("ja")},
        // Han text without a source language is Chinese, in either script.
        {std::nullopt, QStringLiteral("最近的地铁站在哪里？"), QStringLiteral("cn")},
        {QString(), QStringLiteral("這是一個繁體中文句子，我們來測試。"), QStringLiteral("cn")},
        {std::nullopt, QStringLiteral("你好"), QStringLiteral("cn")},
        {std::nullopt, QStringLiteral("今日はいい天気ですね"), QStringLiteral("ja")},
        {std::nullopt, QStringLiteral("Bonjour tout le monde, comment allez-vous ce matin?"),
         QStringLiteral("fr")},
        // Nothing to guess from: the request goes without a source language.
        {std::nullopt, QStringLiteral("42"), QString()},
    };
    // Each exchange is scripted once per case, so a form that sends twice or not at all fails
    // either in TearDown or in the count below.
    for (const Form& form : kForms) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << form.name << ": " << c.text.toStdString());
            // The target is fixed at en, so only the source varies between cases.
            WordLanguageDefaults::write(c.source, QStringLiteral("en"));
            // The translation is shown as the service sent it, as plain text.
            const QString dst = QStringLiteral("<b>translated</b> & \"quoted\"");
            expect(c.sentFrom, QStringLiteral("en"), c.text, translated(c.text, dst));
            RQWorldTranslationTextWindow* window = form.open(queue);
            form.translate(window, c.text);
            // Polls until the form shows anything, with waitUntil's default timeout.
            ASSERT_TRUE(waitUntil([&] { return !form.answer(window).isEmpty(); }));
            EXPECT_EQ(form.answer(window), dst);
            delete window;
        }
    }
    // Two forms times eight cases gives 16, one request per case.
    EXPECT_EQ(server.requests().size(), int(std::size(kForms) * cases.size()));
}

TEST_F(WordTranslationWindows, AnEmptyTargetSendsNothing)
{
    for (const Form& form : kForms) {
        // An absent target key and a stored empty string must both suppress the request.
        for (const std::optional<QString>& target :
             {std::optional<QString>(), std::optional<QString>(QString())}) {
            SCOPED_TRACE(testing::Message() << form.name << (target ? " empty" : " absent"));
            WordLanguageDefaults::write(QStringLiteral("en"), target);
            RQWorldTranslationTextWindow* window = form.open(queue);
            form.translate(window, QStringLiteral("hello"));
            // With these settings, the static parameter builder also gives nothing for hello.
            EXPECT_FALSE(RQVexoWorldTranslationView::machineTranslationParam(QStringLiteral("hello")));
            // Waits for queued work, then spins 200 ms more, so a send made from queued work would
            // be seen.
            ASSERT_TRUE(waitForQueued());
            spinFor(200);
            EXPECT_TRUE(form.answer(window).isEmpty());
            // Only an answer starts the close timer, so with no answer the fake queue holds no
            // delays.
            EXPECT_TRUE(queue.pendingDelays().isEmpty()) << "no close timer without an answer";
            delete window;
        }
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(WordTranslationWindows, EveryFailureShowsTheFailureTextAndStartsTheCloseTimer)
{
    // Scales request timeouts down to 2%, so the stalled case fails within the 20-second wait.
    RQHttpManager::setTimeoutScaleForTesting(0.02);
    // A success result with its sid field removed, which the forms must treat as a failure.
    QJsonObject noSid = IflytekTranslationStandIn::result(QStringLiteral("hi"), QStringLiteral("你好"));
    noSid.remove(QStringLiteral("sid"));
    const struct
    {
        const char* what;
        Server::Reply reply;
        // Only the closed connection sets resent: its request is sent again, so that exchange is
        // scripted repeatedly.
        bool resent;
    } cases[] = {
        {"code 10105",
         IflytekTranslationStandIn::reply({{"code", 10105}, {"message", "illegal access"}, {"sid", "x"}}),
         false},
        {"no sid", IflytekTranslationStandIn::reply(noSid), false},
        {"HTML page", Server::Reply(Server::Action::Answer, 502, "text/html", "<html>502</html>"), false},
        {"closed", Server::Reply(Server::Action::Close), true},
        {"stalled", Server::Reply(Server::Action::Stall), false},
    };
    for (const Form& form : kForms) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << form.name << ": " << c.what);
            expect(QStringLiteral("en"), QStringLiteral("cn"), QStringLiteral("hi"), c.reply, c.resent);
            RQWorldTranslationTextWindow* window = form.open(queue);
            form.translate(window, QStringLiteral("hi"));
            // 20 seconds allows for the stalled case, which ends only when the scaled timeout
            // expires.
            ASSERT_TRUE(waitUntil([&] { return !form.answer(window).isEmpty(); }, 20000));
            EXPECT_EQ(form.answer(window), kFailed);
            spinFor(100);
            EXPECT_EQ(form.answer(window), kFailed) << "answered once";
            // The timer started with the answer. After 4999 ms the window is still up and 1 ms
            // more hides it, which pins the delay at exactly 5000 ms.
            queue.advance(4999);
            EXPECT_TRUE(window->isVisible());
            queue.advance(1);
            EXPECT_FALSE(window->isVisible()) << "hidden 5 seconds after the answer";
            // Drops any repeated expectation left by the closed case, so it cannot answer the next
            // case's request.
            server.clearScript();
        }
    }
}

// The text view takes its text as the panel does and leaves the clipboard alone; its
// links copy the two texts.
TEST_F(WordTranslationWindows, TheTextViewShowsBothTextsAndOnlyItsLinksWriteTheClipboard)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Seeds the clipboard with a user value, so any write by the view before a link click is
    // detected.
    clipboard->setText(QStringLiteral("the user's own"));
    const QString text = QStringLiteral("Where is the nearest subway station?");
    expect(QStringLiteral("en"), QStringLiteral("cn"), text,
           translated(text, QStringLiteral("最近的地铁站在哪里？")));
    // kForms[1] is the text view.
    RQWorldTranslationTextWindow* window = kForms[1].open(queue);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    RQWorldTranslationTextView* view = window->textView();
    // A window built with the text view has no panel view.
    EXPECT_EQ(window->view(), nullptr);
    view->takeSelectedText(text);
    // Handed over once.
    view->takeSelectedText(QStringLiteral("another"));
    // The origin still shows the first text, so the second hand-over was ignored.
    EXPECT_EQ(view->originTextextView()->toPlainText(), text);
    ASSERT_TRUE(waitUntil([&] { return !view->translationTextView()->toPlainText().isEmpty(); }));
    EXPECT_EQ(view->translationTextView()->toPlainText(), QStringLiteral("最近的地铁站在哪里？"));
    spinFor(100);
    EXPECT_EQ(clipboard->text(), QStringLiteral("the user's own"));

    // Both edits use the 16-point system font and centre their first block; only the horizontal
    // bits of the alignment are compared.
    for (QTextEdit* textView : {view->originTextextView(), view->translationTextView()}) {
        EXPECT_EQ(textView->font(), RQFont::systemFontOfSize(16));
        EXPECT_EQ(textView->document()->firstBlock().layout()->textOption().alignment() &
                      Qt::AlignHorizontal_Mask,
                  Qt::AlignHCenter);
    }
    // The link colour, given as float RGB components.
    const QColor blue = QColor::fromRgbF(0.10196078431372549f, 0.6823529411764706f, 1.0f);
    const struct
    {
        // translationBtn is the link that copies the translation; like the origin's link it is
        // titled Copy.
        RQWorldTranslationButton* button;
        QString title;
    } links[] = {
        {view->originCopyBtn(), QStringLiteral("Copy")},
        {view->translationBtn(), QStringLiteral("Copy")},
        {view->translationSettingBtn(), QStringLiteral("Translation Settings")},
    };
    for (const auto& link : links) {
        EXPECT_EQ(link.button->shownTitle(), link.title);
        EXPECT_EQ(link.button->defaultTitleColor(), blue);
        EXPECT_EQ(link.button->textUnderLineStyle(), 1);
        EXPECT_TRUE(link.button->isHandCursor());
        EXPECT_EQ(link.button->defaultFont(), RQFont::systemFontOfSize(16));
        EXPECT_TRUE(link.button->shownFont().underline());
    }

    // The clipboard changes only now, on the link clicks, and each time to the matching text.
    clickButton(view->originCopyBtn());
    EXPECT_TRUE(waitUntil([&] { return clipboard->text() == text; }));
    clickButton(view->translationBtn());
    EXPECT_TRUE(waitUntil([&] { return clipboard->text() == QStringLiteral("最近的地铁站在哪里？"); }));
}

TEST_F(WordTranslationWindows, TheTextViewHidesFiveSecondsAfterTheLastLeave)
{
    // Only the text view is handed a text here, so only its request is scripted; the panel gets
    // none.
    expect(QStringLiteral("en"), QStringLiteral("cn"), QStringLiteral("word"), translated("word", "词"));
    RQWorldTranslationTextWindow* window = kForms[1].open(queue);
    RQWorldTranslationTextView* view = window->textView();
    // A panel of the other kind: every panel hides together.
    RQWorldTranslationTextWindow* panel = kForms[0].open(queue);
    // Before the answer there is no pending close, although both windows are open.
    EXPECT_FALSE(view->hasPendingClose()) << "no hiding before the answer";
    view->takeSelectedText(QStringLiteral("word"));
    ASSERT_TRUE(waitUntil([&] { return !view->translationTextView()->toPlainText().isEmpty(); }));
    // The answer arms the pending close.
    EXPECT_TRUE(view->hasPendingClose());

    // The pointer comes in: nothing hides, however long it stays.
    queue.advance(2000);
    enter(view);
    // Entering cancels the pending close outright, so 60000 ms later the window still shows.
    EXPECT_FALSE(view->hasPendingClose());
    queue.advance(60000);
    EXPECT_TRUE(window->isVisible());
    // Onto a link inside the view and back is still inside.
    enter(view->originCopyBtn());
    leave(view->originCopyBtn());
    queue.advance(60000);
    EXPECT_TRUE(window->isVisible());

    // Out, in again, and out: 5 seconds after the last leave.
    leave(view);
    // Re-entering after 3000 ms cancels that hiding. The last leave restarts the full 5000 ms, so
    // at 4999 ms both windows still show.
    queue.advance(3000);
    enter(view);
    queue.advance(3000);
    leave(view);
    queue.advance(4999);
    EXPECT_TRUE(window->isVisible());
    // The panel, which the pointer never touched, hides at the same moment as the text view.
    EXPECT_TRUE(panel->isVisible());
    queue.advance(1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(WordTranslationWindows, ANewTranslationCancelsThePendingHiding)
{
    RQWorldTranslationTextWindow* window = kForms[1].open(queue);
    RQWorldTranslationTextView* view = window->textView();
    // Without a text nothing is sent; leaving still hides the view 5 seconds later.
    view->takeSelectedText(QString());
    leave(view);
    // 2000 of the 5000 ms have run when the translation starts.
    queue.advance(2000);
    Server::Reply late = translated("word", "词");
    // The reply is held back 300 ms, so the checks below run while the request is still in flight.
    late.delayMs = 300;
    expect(QStringLiteral("en"), QStringLiteral("cn"), QStringLiteral("word"), late);
    view->translationWithText(QStringLiteral("word"));
    // Starting a translation drops the pending close at once, before any reply arrives.
    EXPECT_FALSE(view->hasPendingClose());
    // 10000 ms is well past both the old deadline and a restarted one, so a visible window shows
    // the hiding was cancelled.
    queue.advance(10000);
    EXPECT_TRUE(window->isVisible()) << "the translation cancelled the hiding";
    ASSERT_TRUE(waitUntil([&] { return !view->translationTextView()->toPlainText().isEmpty(); }));
    // The answer starts a fresh 5000 ms close timer.
    queue.advance(5000);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WordTranslationWindows, TheTextViewLinksAndItsCloseButton)
{
    // A hidden widget with the object name mainWindow; the settings link must make it visible.
    QWidget mainWindow;
    mainWindow.setObjectName(QStringLiteral("mainWindow"));
    // The observer object scopes the subscription; posted counts translationSettingNSNotification
    // posts.
    QObject observer;
    int posted = 0;
    NotificationCenter::defaultCenter().addObserver(&observer,
                                                    QStringLiteral("translationSettingNSNotification"),
                                                    [&](const Notification&) { ++posted; });

    RQWorldTranslationTextWindow* window = kForms[1].open(queue);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The guard tracks the window so that its deletion can be checked after the link closes it.
    QPointer<RQWorldTranslationTextWindow> guard(window);
    EXPECT_FALSE(mainWindow.isVisible());
    clickButton(window->textView()->translationSettingBtn());
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(mainWindow.isVisible()) << "the main window comes to the front";
    // The window is either already deleted or at least hidden.
    EXPECT_TRUE(!guard || !guard->isVisible());
    // Flushes deferred deletes, so a deleteLater made by closing takes effect now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()) << "a closed text view is released";

    // The close button hides every panel.
    window = kForms[1].open(queue);
    RQWorldTranslationTextWindow* panel = kForms[0].open(queue);
    window->textView()->closeBtn()->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(panel->isVisible());
    // The close button posts no settings notification; the count stays at the one from the link.
    EXPECT_EQ(posted, 1);
}

// No server: these tests send no requests and only need an English UI and a test home.
class WordImageWindow : public ::testing::Test
{
protected:
    void SetUp() override { RQChangeLanguage::setUserLanguage(QStringLiteral("en")); }
    void TearDown() override { closeEverything(); }

    TestHome home;
};

TEST_F(WordImageWindow, AnyClickOpensOneWindowControllerAndClosesTheImageWindow)
{
    // A second application window at (500, 400), clear of the image window placed at (200, 150)
    // with its 40 by 40 size, for clicks outside the image.
    QWidget other;
    other.setGeometry(500, 400, 100, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    const struct
    {
        const char* where;
        bool onImage;
        // at is in the coordinates of the window clicked, either the image itself or other.
        QPoint at;
    } clicks[] = {
        {"on the image", true, QPoint(20, 20)},
        {"on its corner", true, QPoint(1, 1)},
        {"in another window of the application", false, QPoint(50, 50)},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.where);
        auto* image = new RQVexoWorldTranslationImageViewWindowController;
        image->move(200, 150);
        image->orderFront();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(image));
        // A 40 by 40 window that stays on top and shows without taking activation.
        EXPECT_EQ(image->size(), QSize(40, 40));
        EXPECT_TRUE(image->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(image->testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_TRUE(TopLevelWindows::visible<RQVexoWorldTranslationWindowController>().isEmpty());
        QPointer<RQVexoWorldTranslationImageViewWindowController> guard(image);
        // A click on the image, at its centre or on its corner, and a click in another window of
        // the application must each open exactly one panel.
        leftClick(c.onImage ? static_cast<QWidget*>(image) : &other, c.at);
        ASSERT_EQ(TopLevelWindows::visible<RQVexoWorldTranslationWindowController>().size(), 1);
        EXPECT_TRUE(!guard || !guard->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull()) << "a closed image window is released";

        // Further clicks, on the new window or elsewhere, open nothing more.
        RQVexoWorldTranslationWindowController* opened =
            TopLevelWindows::visible<RQVexoWorldTranslationWindowController>().first();
        // Clicks on the opened panel itself, and on the other window, must not open a second
        // panel.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(opened));
        leftClick(opened);
        leftClick(&other);
        EXPECT_EQ(TopLevelWindows::visible<RQVexoWorldTranslationWindowController>().size(), 1);
        // Closes the panel so the next case starts with none visible.
        closeEverything();
    }
}

TEST_F(WordImageWindow, AHiddenImageWindowHearsNoClick)
{
    QWidget other;
    other.setGeometry(500, 400, 100, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    // Never shown, then shown and hidden.
    auto* image = new RQVexoWorldTranslationImageViewWindowController;
    // A press monitor exists only while the window is shown: none after construction, one after
    // orderFront, none again after hide.
    EXPECT_FALSE(image->hasPressMonitor());
    // A click while the window was never shown must open nothing.
    leftClick(&other);
    image->orderFront();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(image));
    EXPECT_TRUE(image->hasPressMonitor());
    image->hide();
    EXPECT_FALSE(image->hasPressMonitor());
    leftClick(&other);
    // Neither click opened a panel.
    EXPECT_TRUE(TopLevelWindows::visible<RQVexoWorldTranslationWindowController>().isEmpty());
    delete image;
}

// The panel as a window of its own: styled as the panel, empty, with working buttons.
TEST_F(WordImageWindow, TheWindowControllerIsTheStyledEmptyPanel)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("the user's own"));
    QObject observer;
    int posted = 0;
    NotificationCenter::defaultCenter().addObserver(&observer,
                                                    QStringLiteral("translationSettingNSNotification"),
                                                    [&](const Notification&) { ++posted; });

    auto* window = new RQVexoWorldTranslationWindowController;
    window->orderFront();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // A 320 by 430 window that stays on top, with both text fields limited to four lines.
    EXPECT_EQ(window->size(), QSize(320, 430));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window->worldTranslationTitleTF()->text(), QStringLiteral("Word Translation"));
    EXPECT_EQ(window->originTF()->maximumNumberOfLines(), 4);
    EXPECT_EQ(window->worldTranslationTF()->maximumNumberOfLines(), 4);
    EXPECT_TRUE(window->originTF()->text().isEmpty());
    EXPECT_TRUE(window->worldTranslationTF()->text().isEmpty());
    EXPECT_EQ(window->languageBtn()->title(), QStringLiteral("Language Settings"));
    EXPECT_EQ(window->languageBtn()->backgroundNormalColor(), RQColor::colorWithRGB(0xFB9761));
    EXPECT_EQ(window->originCopyBtn()->shownTitle(), QStringLiteral("Copy"));
    EXPECT_EQ(window->worldTranslationCopyBtn()->shownTitle(), QStringLiteral("Copy"));
    // Spins 100 ms so that any clipboard write made on opening would already have happened.
    spinFor(100);
    EXPECT_EQ(clipboard->text(), QStringLiteral("the user's own")) << "it takes no text";

    // Copy buttons over empty fields leave the clipboard alone; over text they copy it.
    clickButton(window->originCopyBtn());
    ASSERT_TRUE(waitForQueued());
    EXPECT_EQ(clipboard->text(), QStringLiteral("the user's own"));
    // The fields are filled by hand, because the controller takes no text of its own.
    window->originTF()->setText(QStringLiteral("origin"));
    window->worldTranslationTF()->setText(QStringLiteral("译文"));
    clickButton(window->originCopyBtn());
    EXPECT_TRUE(waitUntil([&] { return clipboard->text() == QLatin1String("origin"); }));
    clickButton(window->worldTranslationCopyBtn());
    EXPECT_TRUE(waitUntil([&] { return clipboard->text() == QStringLiteral("译文"); }));

    // The language button posts the settings notification but leaves the window open, unlike the
    // text view's settings link.
    window->languageBtn()->click();
    EXPECT_TRUE(waitUntil([&] { return posted == 1; }));
    EXPECT_TRUE(window->isVisible());

    // The close button releases the controller once deferred deletes are flushed.
    QPointer<RQVexoWorldTranslationWindowController> guard(window);
    window->closeBtn()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

} // namespace
