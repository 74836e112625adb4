// The word-translation windows no feature opens, on a real X server (1440x900): a real
// click on the image window opens the window-controller panel and closes the image,
// the text view translates through the iFlytek stand-in, and neither takes the focus
// from the window in front. Each is saved as a screenshot in English and Chinese in
// build/screenshots/ for a person to look at.
#include "platform/foundation/UserDefaults.h"
#include "platform/linux/EventLoopMainQueue.h"
#include "services/support/RQChangeLanguage.h"
#include "support/FrontEditorWindow.h"
#include "support/IflytekTranslationStandIn.h"
#include "support/Screenshots.h"
#include "support/StandInHttpsServer.h"
#include "support/TestHome.h"
#include "support/TestServiceSettings.h"
#include "support/TopLevelWindows.h"
#include "support/Wait.h"
#include "support/XTestDriver.h"
#include "ui/windows/RQVexoWorldTranslationImageViewWindowController.h"
#include "ui/windows/RQVexoWorldTranslationWindowController.h"
#include "ui/windows/RQWorldTranslationTextView.h"
#include "ui/windows/RQWorldTranslationTextWindow.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QTextEdit>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Only controller windows that are shown count; the click test uses the size of this list to prove
// that exactly one controller opened.
QList<RQVexoWorldTranslationWindowController*> visibleControllers()
{
    return TopLevelWindows::visible<RQVexoWorldTranslationWindowController>();
}

// Closes any window of the three translation kinds still open, so a test that stopped partway
// leaves nothing over the next test's front window.
void closeEverything()
{
    TopLevelWindows::close<RQWorldTranslationTextWindow, RQVexoWorldTranslationWindowController,
                           RQVexoWorldTranslationImageViewWindowController>();
}

// Each test starts on a 1440x900 screen, because the expected panel position is computed from it.
// It also needs a working pointer driver and the HTTPS server named as the ots host. The
// source-language default is removed, the target is set to en, and a front editor must hold the
// focus before any translation window appears.
class WordTranslationWindowsOnX : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1440, 900));
        ASSERT_TRUE(pointer.isValid());
        server.allowHeaders(IflytekTranslationStandIn::allowedHeaders());
        ASSERT_TRUE(server.start());
        // The settings file is written only once the server has started, so the host it names is
        // one that answers.
        TestServiceSettings::write({{QStringLiteral("iflytek/ots_host"), server.hostSetting()}});
        UserDefaults& d = UserDefaults::standardUserDefaults();
        // With no source value stored and the target set to en, every request these tests expect
        // carries "en" as the language to translate into.
        d.removeObjectForKey(QStringLiteral("k_wordOriginalTranslationValue"));
        d.setObject(QStringLiteral("en"), QStringLiteral("k_wordTargetTranslationValue"));

        // The window in front, which keeps the keyboard.
        editor = std::make_unique<FrontEditorWindow>();
        field = editor->field();
        ASSERT_TRUE(editor->waitUntilFocused());
    }
    // Runs even after a failed assertion. It closes the windows and puts the language back to en
    // for the next test. The server must have seen no faulty request and have no scripted exchange
    // left unanswered.
    void TearDown() override
    {
        closeEverything();
        RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
        EXPECT_TRUE(server.violations().isEmpty()) << server.violations().join("\n").toStdString();
        EXPECT_EQ(server.pendingExchanges(), 0);
    }

    // Lets queued work run first, so focus is judged after the new window has done whatever it
    // posts. Called after each window appears, so a window that took the focus fails its sample.
    void expectEditorStillActive()
    {
        ASSERT_TRUE(waitForQueued());
        EXPECT_EQ(QGuiApplication::focusWindow(), editor->windowHandle());
        EXPECT_TRUE(field->hasFocus());
    }

    static void save(QWidget* window, const QString& name) { Screenshots::saveWindow(window, name); }

    TestHome home;
    StandInHttpsServer server;
    XTestDriver pointer;
    EventLoopMainQueue queue;
    std::unique_ptr<FrontEditorWindow> editor;
    QLineEdit* field = nullptr;
};

// One sample per interface language. `selected` is the text handed to the view, `sentFrom` is the
// source code the request must carry ("en" or "cn"), and `translated` is what the reply gives
// back; each language translates toward the other.
const struct
{
    const char* language;
    QString selected;
    QString sentFrom;
    QString translated;
} kSamples[] = {
    {"en", QStringLiteral("Where is the nearest subway station?"), QStringLiteral("en"),
     QStringLiteral("最近的地铁站在哪里？")},
    {"zh-Hans", QStringLiteral("最近的地铁站在哪里？"), QStringLiteral("cn"),
     QStringLiteral("Where is the nearest subway station?")},
};

TEST_F(WordTranslationWindowsOnX, ARealClickOnTheImageOpensTheWindowController)
{
    for (const auto& s : kSamples) {
        SCOPED_TRACE(s.language);
        RQChangeLanguage::setUserLanguage(QString::fromLatin1(s.language));
        // Not owned here: the click is expected to close and release it, and the QPointer below
        // observes that.
        auto* image = new RQVexoWorldTranslationImageViewWindowController;
        image->move(700, 300);
        image->orderFront();
        save(image, QStringLiteral("RQVexoWorldTranslationImageViewWindowController-%1").arg(s.language));
        expectEditorStillActive();

        // A QPointer becomes null once the object is destroyed, so it shows the image window was
        // released and not merely hidden.
        QPointer<RQVexoWorldTranslationImageViewWindowController> guard(image);
        // The pointer lands at (720, 320), 20 points inside the window's top-left at (700, 300).
        // Button 1 is the left button, and sync() sends the events to the X server before the
        // waits.
        pointer.movePointer(720, 320);
        pointer.pressButton(1);
        pointer.releaseButton(1);
        pointer.sync();
        ASSERT_TRUE(waitUntil([&] { return visibleControllers().size() == 1; }));
        ASSERT_TRUE(waitUntil([&] { return guard.isNull(); })) << "the image window is closed and released";
        // Waits 300 ms more, so a second controller opened by the same click would have time to
        // show before the count is taken again.
        spinFor(300);
        EXPECT_EQ(visibleControllers().size(), 1) << "one click, one window";
        RQVexoWorldTranslationWindowController* controller = visibleControllers().first();
        // The position checked next is (920, 370): x = 1440 - 520, and y = 900 - 100 - 430, so a
        // 430-high window has its bottom 100 above the screen's bottom edge.
        EXPECT_TRUE(controller->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // At the panel's place: lower-left 520 points from the right edge, 100 from the bottom.
        ASSERT_TRUE(
            waitUntil([&] { return controller->frameGeometry().topLeft() == QPoint(920, 900 - 100 - 430); }));
        save(controller, QStringLiteral("RQVexoWorldTranslationWindowController-%1").arg(s.language));
        expectEditorStillActive();
        // Closed here so the next language starts with no visible controller; closeEverything()
        // covers an assertion that ends the loop early.
        controller->close();
    }
}

// Each sample runs twice. One reply carries a result and the other carries an error code. The view
// must show the translation, or the failure text 翻译未成功, respectively.
TEST_F(WordTranslationWindowsOnX, TheTextViewTranslatesAndShows)
{
    for (const auto& s : kSamples) {
        for (const bool fails : {false, true}) {
            SCOPED_TRACE(testing::Message() << s.language << (fails ? " failed" : " translated"));
            RQChangeLanguage::setUserLanguage(QString::fromLatin1(s.language));
            // The parameters the request must carry: the app id, the sample's source code, target
            // en and the selected text. The key and secret go to expectation() for checking the
            // request.
            QJsonObject param =
                IflytekTranslationStandIn::param(QString::fromLatin1(TestServiceSettings::iflytekAppId),
                                                 s.sentFrom, QStringLiteral("en"), s.selected);
            server.expect(IflytekTranslationStandIn::expectation(
                              QString::fromLatin1(TestServiceSettings::iflytekApiKey),
                              QString::fromLatin1(TestServiceSettings::iflytekApiSecret), param),
                          fails ? IflytekTranslationStandIn::reply(
                                      {{"code", 10105}, {"message", "illegal"}, {"sid", "x"}})
                                : IflytekTranslationStandIn::reply(
                                      IflytekTranslationStandIn::result(s.selected, s.translated)));
            auto* window = RQWorldTranslationTextWindow::withTextView(queue);
            window->orderFrontAtPanelOrigin();
            // Handing over the text starts the request; the answer comes back asynchronously, so
            // the test waits for the result view to fill before comparing it.
            window->textView()->takeSelectedText(s.selected);
            QTextEdit* answer = window->textView()->translationTextView();
            ASSERT_TRUE(waitUntil([&] { return !answer->toPlainText().isEmpty(); }));
            EXPECT_EQ(answer->toPlainText(), fails ? QStringLiteral("翻译未成功") : s.translated);
            // For example "RQWorldTranslationTextView-failed-zh-Hans".
            save(window, QStringLiteral("RQWorldTranslationTextView-%1-%2")
                             .arg(fails ? QStringLiteral("failed") : QStringLiteral("translated"),
                                  QLatin1String(s.language)));
            expectEditorStillActive();
            window->close();
        }
    }
}

} // namespace
