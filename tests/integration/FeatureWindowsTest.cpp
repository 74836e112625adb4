// The floating feature windows on a real X server (1440x900): where they stand, that
// they leave the active window active, their close timers and the pointer that holds
// them open; each window is also saved as a screenshot in English and Chinese.
#include "services/net/RQError.h"
#include "services/support/RQChangeLanguage.h"
#include "services/support/RQServiceSettingsNotice.h"
#include "support/FrontEditorWindow.h"
#include "support/Screenshots.h"
#include "support/Wait.h"
#include "support/XTestDriver.h"
#include "ui/controls/RQVexoCustomButton.h"
#include "ui/windows/RQVexoAssistantSingleWindowController.h"
#include "ui/windows/RQVexoAssistantWindowController.h"
#include "ui/windows/RQVexoDictationResultWindowController.h"
#include "ui/windows/RQVexoRecordFailedWindowController.h"
#include "ui/windows/RQVexoRecordingWindowController.h"
#include "ui/windows/RQVexoTranslationWindowController.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The texts one language's run puts into the windows; language is the code handed to
// setUserLanguage and also the suffix of each screenshot file name.
struct Sample
{
    const char* language;
    QString dictation;
    QString voice;
    QString translation;
    QString question;
    QString answer;
};

// Two samples. In each, voice and translation go opposite ways between English and Chinese, so the
// translation window always shows both scripts.
const Sample kSamples[] = {
    {"en", QStringLiteral("Please book a meeting room for three o'clock tomorrow afternoon."),
     QStringLiteral("Where is the nearest subway station?"), QStringLiteral("最近的地铁站在哪里？"),
     QStringLiteral("What's the weather like today?"),
     QStringLiteral("Sunny in Beijing today, 15 to 25 degrees. A good day to go out; remember sunscreen.")},
    {"zh-Hans", QStringLiteral("请帮我预订明天下午三点的会议室。"), QStringLiteral("最近的地铁站在哪里？"),
     QStringLiteral("Where is the nearest subway station?"), QStringLiteral("今天天气怎么样？"),
     QStringLiteral("今天北京晴，气温十五到二十五度，适合外出活动，请注意防晒。")},
};

// One window kind: how to make it and fill it as a run does.
struct Kind
{
    // Used in failure traces and as the start of the screenshot file names. The two entries with
    // the -notSetUp suffix get files of their own rather than overwriting the plain ones.
    const char* name;
    // Returns a new window that the caller owns; the test wraps it in a unique_ptr so it is
    // destroyed at the end of each loop pass.
    std::function<RQVexoFloatingWindowController*(const Sample&)> open;
};

// Each entry shows its window at the feature origin and then fills it the way a run would.
const Kind kKinds[] = {
    {"RQVexoRecordingWindowController",
     [](const Sample&) {
         auto* w = new RQVexoRecordingWindowController;
         w->orderFrontAtFeatureOrigin();
         w->setRecordingTitle(
             RQChangeLanguage::localizedString(QStringLiteral("recording_translation_TitleString")));
         return w;
     }},
    {"RQVexoRecordFailedWindowController",
     [](const Sample&) {
         auto* w = new RQVexoRecordFailedWindowController;
         w->orderFrontAtFeatureOrigin();
         w->setRecordingFailTitle(
             RQChangeLanguage::localizedString(QStringLiteral("recording_dictation_TitleString")));
         return w;
     }},
    // The failure of a run whose service is not set up: it says which settings to add.
    {"RQVexoRecordFailedWindowController-notSetUp",
     [](const Sample&) {
         auto* w = new RQVexoRecordFailedWindowController;
         // The cause is set before the window is shown, unlike the title, which is set after.
         w->setRecordingFailCause(RQServiceSettingsNotice::textFor(
             RQError::missingSettings({QStringLiteral("kx/stt_lookup_host"), QStringLiteral("kx/app_key"),
                                       QStringLiteral("kx/secret")},
                                      RQError::SettingsNotSet, QString())));
         w->orderFrontAtFeatureOrigin();
         w->setRecordingFailTitle(
             RQChangeLanguage::localizedString(QStringLiteral("recording_dictation_TitleString")));
         return w;
     }},
    {"RQVexoDictationResultWindowController",
     [](const Sample& s) {
         auto* w = new RQVexoDictationResultWindowController;
         w->orderFrontAtFeatureOrigin();
         w->setDataWithText(s.dictation, false);
         return w;
     }},
    {"RQVexoTranslationWindowController",
     [](const Sample& s) {
         auto* w = new RQVexoTranslationWindowController;
         w->orderFrontAtFeatureOrigin();
         // The recognised text arrives first with no translation, then again with it, as a run
         // delivers them in two steps.
         w->setDataWithVoiceText(s.voice, QString());
         w->setDataWithVoiceText(s.voice, s.translation);
         return w;
     }},
    // A translation that could not be sent: the window grows to say which setting to add.
    {"RQVexoTranslationWindowController-notSetUp",
     [](const Sample& s) {
         auto* w = new RQVexoTranslationWindowController;
         w->orderFrontAtFeatureOrigin();
         // The first call shows the recognised text alone; the second call replaces the
         // translation with the notice naming the three missing settings.
         w->setDataWithVoiceText(s.voice, QString());
         w->setDataWithVoiceTextAndCause(s.voice,
                                         RQServiceSettingsNotice::textFor(RQError::missingSettings(
                                             {QStringLiteral("kx/translate_host"),
                                              QStringLiteral("kx/app_key"), QStringLiteral("kx/secret")},
                                             RQError::SettingsNotSet, QString())));
         return w;
     }},
    {"RQVexoAssistantSingleWindowController",
     [](const Sample& s) {
         auto* w = new RQVexoAssistantSingleWindowController;
         w->orderFrontAtFeatureOrigin();
         w->setDataWithVoiceText(s.question, QString());
         return w;
     }},
    {"RQVexoAssistantWindowController",
     [](const Sample& s) {
         auto* w = new RQVexoAssistantWindowController;
         w->orderFrontAtFeatureOrigin();
         w->setDataWithVoiceText(s.question, s.answer);
         return w;
     }},
};

// Each test starts with English selected, the pointer parked in the top-left corner, and an
// ordinary editor window of the application holding keyboard focus.
class FeatureWindowsOnX : public testing::Test
{
protected:
    void SetUp() override
    {
        RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
        ASSERT_TRUE(pointer.isValid());
        // Parks the pointer far from the feature windows, which start at x = 1050. A pointer
        // inside a window stops its close timer, so leaving the pointer there would change the
        // timer tests.
        pointer.movePointer(5, 5);
        // An ordinary window of the application that has the keyboard.
        editor = std::make_unique<FrontEditorWindow>();
        field = editor->field();
        // The focus checks in every test compare against this window, so a test cannot start until
        // it has focus.
        ASSERT_TRUE(editor->waitUntilFocused());
    }

    // Spins the event loop for 100 ms so that any pending activation events are delivered. It then
    // checks focus twice: the focus window as Qt sees it, and the line edit inside that window.
    void expectEditorStillActive(const char* what)
    {
        SCOPED_TRACE(what);
        spinFor(100);
        EXPECT_EQ(QGuiApplication::focusWindow(), editor->windowHandle());
        EXPECT_TRUE(field->hasFocus());
    }

    static void movePointerTo(XTestDriver& driver, const QPoint& global)
    {
        driver.movePointer(global.x(), global.y());
    }

    XTestDriver pointer;
    std::unique_ptr<FrontEditorWindow> editor;
    // Taken from the editor in SetUp; it is null until then.
    QLineEdit* field = nullptr;
};

} // namespace

TEST_F(FeatureWindowsOnX, EachWindowStandsAtTheLowerRightAndLeavesTheFocus)
{
    const QString dir = Screenshots::folder();
    // All the expected coordinates below assume this screen size, so the test stops if the size is
    // different.
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1440, 900));
    // With 1440 across, x is 1050 = 1440 − 390. With no screen the width is taken as 0, so x is
    // −390. The y of 100 is counted up from the bottom edge.
    EXPECT_EQ(RQVexoFloatingWindowController::featureOrigin(QGuiApplication::primaryScreen()),
              QPoint(1050, 100));
    EXPECT_EQ(RQVexoFloatingWindowController::featureOrigin(nullptr), QPoint(-390, 100));
    for (const Sample& sample : kSamples) {
        RQChangeLanguage::setUserLanguage(QString::fromLatin1(sample.language));
        for (const Kind& kind : kKinds) {
            SCOPED_TRACE(testing::Message() << kind.name << " " << sample.language);
            std::unique_ptr<RQVexoFloatingWindowController> window(kind.open(sample));
            // Shown, and placed at the feature origin.
            ASSERT_TRUE(waitUntil(
                [&] {
                    const QRect frame = window->frameGeometry();
                    // The bottom edge is 800 = 900 − 100, because the origin's y of 100 is
                    // measured upwards from the screen's bottom.
                    return window->isVisible() && window->windowHandle()->isExposed() &&
                           frame.left() == 1050 && frame.top() + frame.height() == 900 - 100;
                },
                15000));
            const QRect frame = window->frameGeometry();
            EXPECT_EQ(frame.left(), 1050);
            EXPECT_EQ(frame.top() + frame.height(), 900 - 100);
            // The same spot reported in the controller's bottom-up coordinates.
            EXPECT_EQ(window->frameOrigin(), QPoint(1050, 100));
            EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            // The window stays on top without taking activation; the editor check that follows
            // confirms the keyboard stayed put.
            EXPECT_FALSE(window->isActiveWindow());
            expectEditorStillActive(kind.name);
            // For example <dir>/RQVexoRecordingWindowController-en.png.
            const QString file = QStringLiteral("%1/%2-%3.png")
                                     .arg(dir, QLatin1String(kind.name), QLatin1String(sample.language));
            // Renders the widget itself, without anything behind it.
            EXPECT_TRUE(window->grab().save(file));
            // As the X server shows it, over the root window.
            const QString onScreen = QStringLiteral("%1/%2-%3-screen.png")
                                         .arg(dir, QLatin1String(kind.name), QLatin1String(sample.language));
            // Window 0 is the root window, so this captures what the server actually displays. Ten
            // pixels are added on each side, so a 390-wide frame gives a 410-wide image.
            EXPECT_TRUE(
                QGuiApplication::primaryScreen()
                    ->grabWindow(0, frame.x() - 10, frame.y() - 10, frame.width() + 20, frame.height() + 20)
                    .save(onScreen));
            // The window is closed before the unique_ptr destroys it at the end of this pass.
            window->close();
        }
    }
    RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
}

TEST_F(FeatureWindowsOnX, CompletedWindowClosesAfterFiveSecondsAndStaysClosed)
{
    RQVexoDictationResultWindowController window;
    window.orderFrontAtFeatureOrigin();
    // The text is marked as not yet final, so no close timer should start yet.
    window.setDataWithText(QStringLiteral("partial"), false);
    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }, 15000));
    QElapsedTimer clock;
    window.setDataWithText(QStringLiteral("final text"), true);
    // The clock starts only after the final text is delivered, so the elapsed time measures the
    // close delay alone.
    clock.start();
    ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); }, 20000));
    // The close should take 5 s. The lower bound leaves 100 ms of timer slack, and the upper bound
    // allows for a slow server.
    EXPECT_GE(clock.elapsed(), 4900);
    EXPECT_LE(clock.elapsed(), 15000);
    expectEditorStillActive("after closing");

    // The run hands the closed window more text: it stays closed.
    window.setDataWithText(QStringLiteral("late text"), false);
    // Text arriving after the window has closed, even text marked final, must not show the window
    // again.
    window.setDataWithText(QStringLiteral("late text"), true);
    spinFor(300);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(FeatureWindowsOnX, PointerInsideHoldsTheWindowOpenUntilItLeaves)
{
    RQVexoTranslationWindowController window;
    // A 400 ms delay keeps the test short. The pauses of 700 and 800 ms below are longer than this
    // delay, so a timer still running would have closed the window during them.
    window.setCloseDelayForTesting(400);
    window.orderFrontAtFeatureOrigin();
    window.setDataWithVoiceText(QStringLiteral("hello"), QStringLiteral("你好"));
    ASSERT_TRUE(waitUntil([&] { return window.isVisible() && window.windowHandle()->isExposed(); }, 15000));
    ASSERT_TRUE(window.hasCloseTimer());

    const QRect frame = window.frameGeometry();
    // A point 40 px in from the left edge and 20 px above the bottom edge, which is inside any
    // frame larger than that.
    const QPoint inside = frame.topLeft() + QPoint(40, frame.height() - 20);
    movePointerTo(pointer, inside);
    // Entering the window removes the close timer; waiting for that confirms the server delivered
    // the pointer move.
    ASSERT_TRUE(waitUntil([&] { return !window.hasCloseTimer(); }, 15000));
    spinFor(800);
    EXPECT_TRUE(window.isVisible());

    // Onto a copy button and back onto the window: still inside, the timer stays off.
    RQVexoCustomButton* copy = window.originCopyBtn();
    const QPoint onCopy = copy->mapToGlobal(copy->rect().center());
    movePointerTo(pointer, onCopy);
    // The click is made only once the pointer has actually reached the button; clicking earlier
    // could land on the window's background.
    ASSERT_TRUE(waitUntil([&] { return QCursor::pos() == onCopy; }, 15000));
    // A click on it copies the source text and leaves the keyboard where it was.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // Clicks the left button wherever the pointer is; a non-zero exit code means the tool failed
    // or is missing.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")}),
              0);
    EXPECT_TRUE(
        waitUntil([] { return QGuiApplication::clipboard()->text() == QLatin1String("hello"); }, 15000));
    expectEditorStillActive("after the copy click");
    movePointerTo(pointer, inside);
    spinFor(800);
    EXPECT_FALSE(window.hasCloseTimer());
    EXPECT_TRUE(window.isVisible());

    // Leaving the window starts the timer again.
    movePointerTo(pointer, QPoint(200, 600));
    ASSERT_TRUE(waitUntil([&] { return window.hasCloseTimer(); }, 15000));
    // With the timer running again, the 400 ms delay closes the window.
    EXPECT_TRUE(waitUntil([&] { return !window.isVisible(); }, 15000));
    expectEditorStillActive("after the pointer visit");
}

TEST_F(FeatureWindowsOnX, PointerOverAnotherWindowOfTheApplicationPausesToo)
{
    RQVexoAssistantSingleWindowController window;
    window.setCloseDelayForTesting(400);
    window.orderFrontAtFeatureOrigin();
    RQVexoDictationResultWindowController other;
    // A 60 s delay keeps the other window open for the whole test, so only the pointer's position
    // can stop the first window's timer.
    other.setCloseDelayForTesting(60000);
    other.orderFrontAtFeatureOrigin();
    // Moves the other window away from the feature origin, so the two windows do not overlap.
    other.setFrameOrigin(QPoint(100, 500));
    ASSERT_TRUE(waitUntil([&] { return other.isVisible() && other.windowHandle()->isExposed(); }, 15000));
    // Filling the window starts its timer; the assertion on the next line checks that it started
    // straight away.
    window.setDataWithVoiceText(QStringLiteral("question"), QString());
    ASSERT_TRUE(window.hasCloseTimer());
    const QRect frame = other.frameGeometry();
    // The target is found from the other window's frame, so the first window's timer can only be
    // stopped by the pointer being over the other window.
    movePointerTo(pointer, frame.center() + QPoint(-100, 30));
    ASSERT_TRUE(waitUntil([&] { return !window.hasCloseTimer(); }, 15000));
    spinFor(700);
    EXPECT_TRUE(window.isVisible());
    // Moving away from the other window lets the first window's 400 ms timer run again.
    movePointerTo(pointer, QPoint(700, 100));
    EXPECT_TRUE(waitUntil([&] { return !window.isVisible(); }, 15000));
}
