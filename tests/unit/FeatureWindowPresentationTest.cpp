/*
 * Exercises RQFeatureWindows, which shows and closes the recording, dictation-result, translation,
 * assistant and recording-failure windows on a fake main queue. Some show calls only queue their
 * window changes, so tests call settle to drain the queue before checking, and advance the fake
 * clock to fire close timers. The tests fix which windows are reused within a run, which are made
 * anew, when a close timer starts, and that closeAllAlter leaves no held window for the next run.
 */
#include "app/RQFeatureWindows.h"
#include "doubles/FakeMainQueue.h"
#include "platform/Platform.h"
#include "services/support/RQChangeLanguage.h"
#include "support/MainQueueDrain.h"
#include "ui/controls/RQLineLimitedTextField.h"
#include "ui/windows/RQVexoAssistantSingleWindowController.h"
#include "ui/windows/RQVexoAssistantWindowController.h"
#include "ui/windows/RQVexoDictationResultWindowController.h"
#include "ui/windows/RQVexoRecordFailedWindowController.h"
#include "ui/windows/RQVexoRecordingWindowController.h"
#include "ui/windows/RQVexoTranslationWindowController.h"

#include <QLabel>
#include <QPointer>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

namespace {

class FeatureWindowPresentationTest : public ::testing::Test
{
protected:
    // The interface language is set through a static setter, so each test sets it again instead of
    // relying on an earlier test.
    void SetUp() override { RQChangeLanguage::setUserLanguage(QStringLiteral("en")); }

    // Relies on the fake platform's main queue being a FakeMainQueue.
    FakeMainQueue& clock() { return static_cast<FakeMainQueue&>(*platform->mainQueue); }
    // Lets the queued window updates run.
    void settle() { ASSERT_TRUE(drainMainQueue(clock())); }
    // Accepts null, so a QPointer whose window was deleted reads as not on screen.
    static bool onScreen(QWidget* window) { return window && window->isVisible(); }

    // platform is declared before windows, so it exists when windows is built from its main queue
    // and is destroyed after it.
    std::unique_ptr<Platform> platform = Platform::createFake();
    std::unique_ptr<RQFeatureWindows> windows = std::make_unique<RQFeatureWindows>(*platform->mainQueue);
};

} // namespace

TEST_F(FeatureWindowPresentationTest, DictationWindowIsReusedForTheTextsOfARunAndItsTimerStartsWithTheLast)
{
    windows->showAudioRecorderViewWithTitle(QStringLiteral("Dictation"));
    // An empty text changes nothing, not even the recording window.
    windows->showDictationWithText(QString(), false);
    // A null text and an empty but non-null text are both ignored, even when marked as the last
    // one.
    windows->showDictationWithText(QStringLiteral(""), true);
    settle();
    ASSERT_TRUE(onScreen(windows->vexoRecordingWindowController()));
    EXPECT_EQ(windows->vexoDictationResultWindowController(), nullptr);

    windows->showDictationWithText(QStringLiteral("今天"), false);
    // Queued: nothing changes before the caller's step ends.
    EXPECT_NE(windows->vexoRecordingWindowController(), nullptr);
    // Two texts are queued; after settling only the second is shown, and the recording window has
    // been closed in favour of the result window.
    windows->showDictationWithText(QStringLiteral("今天天气"), false);
    settle();
    EXPECT_EQ(windows->vexoRecordingWindowController(), nullptr);
    RQVexoDictationResultWindowController* window = windows->vexoDictationResultWindowController();
    ASSERT_TRUE(onScreen(window));
    EXPECT_EQ(window->dictationTextView()->toPlainText(), QStringLiteral("今天天气"));
    // A text not marked as last starts no close timer.
    EXPECT_FALSE(window->hasCloseTimer());

    // The last text reuses the same window and only then starts its close timer; the dictation
    // window is the only visible feature window.
    windows->showDictationWithText(QStringLiteral("今天天气很好"), true);
    settle();
    EXPECT_EQ(windows->vexoDictationResultWindowController(), window);
    EXPECT_EQ(window->dictationTextView()->toPlainText(), QStringLiteral("今天天气很好"));
    EXPECT_TRUE(window->hasCloseTimer());
    EXPECT_EQ(windows->visibleFeatureWindows().size(), 1);
}

// A single final text creates the result window and arms its timer in one step.
TEST_F(FeatureWindowPresentationTest, FirstTextThatIsAlsoTheLastOpensAWindowThatTimesOut)
{
    windows->showDictationWithText(QStringLiteral("done"), true);
    settle();
    ASSERT_NE(windows->vexoDictationResultWindowController(), nullptr);
    EXPECT_TRUE(windows->vexoDictationResultWindowController()->hasCloseTimer());
}

// Unlike dictation, an empty translation text opens the window, and the recording window stays
// visible next to it.
TEST_F(FeatureWindowPresentationTest, TranslationWindowOpensAlsoForAnEmptyTextAndLeavesTheRecordingWindow)
{
    windows->showAudioRecorderViewWithTitle(QStringLiteral("Voice Translation"));
    windows->showTranslationWindowsWithText(QString(), false);
    settle();
    RQVexoTranslationWindowController* window = windows->vexoTranslationWindowController();
    ASSERT_TRUE(onScreen(window));
    EXPECT_TRUE(onScreen(windows->vexoRecordingWindowController()));
    windows->showTranslationWindowsWithText(QStringLiteral("hello"), true);
    settle();
    EXPECT_EQ(windows->vexoTranslationWindowController(), window);
    // The final flag fills originTextTF like any other text.
    EXPECT_EQ(window->originTextTF()->text(), QStringLiteral("hello"));
    // The close timer waits for the translation.
    EXPECT_FALSE(window->hasCloseTimer());
}

// Each one-text call makes a new single window; the two-text call fills the question-and-answer
// window with the answer.
TEST_F(FeatureWindowPresentationTest, AssistantWindowsAreNewEachTimeAndAPressClosesOnlyTheHeldOnes)
{
    windows->showVoiceAssistantWindowWithText(QStringLiteral("first"));
    QPointer<RQVexoAssistantSingleWindowController> first = windows->vexoAssistantSingleWindowController();
    windows->showVoiceAssistantWindowWithText(QStringLiteral("second"));
    QPointer<RQVexoAssistantSingleWindowController> second = windows->vexoAssistantSingleWindowController();
    windows->showVoiceAssistantWindowWithText(QStringLiteral("question"), QStringLiteral("answer"));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(onScreen(first));
    EXPECT_TRUE(onScreen(second));
    // Both single windows open at the same origin, one on top of the other.
    EXPECT_EQ(first->frameOrigin(), second->frameOrigin());
    EXPECT_EQ(windows->vexoAssistantWindowController()->resultTextString(), QStringLiteral("answer"));
    // Three windows are visible: two single windows and the question-and-answer window.
    EXPECT_EQ(windows->visibleFeatureWindows().size(), 3);

    // closeAllAlter closes the single window still referenced and the question-and-answer window
    // and clears both references; the first window is no longer referenced, so it is not closed
    // here.
    windows->closeAllAlter();
    EXPECT_EQ(windows->vexoAssistantSingleWindowController(), nullptr);
    EXPECT_EQ(windows->vexoAssistantWindowController(), nullptr);
    EXPECT_FALSE(onScreen(second));
    // The older window stays until its own timer closes it.
    ASSERT_TRUE(first);
    EXPECT_TRUE(onScreen(first));
    EXPECT_TRUE(first->hasCloseTimer());
    // Once the older window is closed by hand, no feature window remains visible.
    first->close();
    windows->closeAllAlter();
    EXPECT_TRUE(windows->visibleFeatureWindows().isEmpty());
}

TEST_F(FeatureWindowPresentationTest, EachFailureWindowClosesFiveSecondsAfterItOpened)
{
    windows->showAudioRecorderViewWithTitle(QStringLiteral("Dictation"));
    // Opening a failure window removes the recording window.
    windows->showAudioRecorderFailViewWithTitle(QStringLiteral("first"));
    EXPECT_EQ(windows->vexoRecordingWindowController(), nullptr);
    QPointer<RQVexoRecordFailedWindowController> first = windows->vexoRecordFailedWindowController();
    // The delay is in seconds: 5 schedules the close 5000 ms ahead.
    windows->closeWithDelayTime(5, first);
    clock().advance(3000);
    ASSERT_TRUE(onScreen(first));
    EXPECT_EQ(first->recordingFailTitleTF()->text(), QStringLiteral("first"));

    // A second failure window replaces the first at once; the first is hidden before its own timer
    // fires.
    windows->showAudioRecorderFailViewWithTitle(QStringLiteral("second"));
    RQVexoRecordFailedWindowController* second = windows->vexoRecordFailedWindowController();
    windows->closeWithDelayTime(5, second);
    EXPECT_FALSE(onScreen(first));
    clock().advance(2500); // the first window's time: the second stays
    EXPECT_TRUE(onScreen(second));
    EXPECT_EQ(windows->vexoRecordFailedWindowController(), second);
    // 2500 + 2500 ms is exactly five seconds after the second window opened, so its timer closes
    // it now.
    clock().advance(2500);
    EXPECT_FALSE(onScreen(second));
    // Closed by its timer, the window stays referenced; closing it again does nothing.
    EXPECT_EQ(windows->vexoRecordFailedWindowController(), second);
    // Only closeRecordingFailWindow clears the reference.
    windows->closeRecordingFailWindow();
    EXPECT_EQ(windows->vexoRecordFailedWindowController(), nullptr);
    // A null window is accepted, and advancing past its delay must pass without effect.
    windows->closeWithDelayTime(1, nullptr);
    clock().advance(1000);
}

TEST_F(FeatureWindowPresentationTest, APressClosesEveryHeldWindowSoTheNextRunStartsWithNone)
{
    windows->showAudioRecorderViewWithTitle(QStringLiteral("Dictation"));
    windows->showTranslationWindowsWithText(QStringLiteral("a"), true);
    windows->showDictationWithText(QStringLiteral("b"), true);
    settle();
    windows->showAudioRecorderFailViewWithTitle(QStringLiteral("failed"));
    windows->showVoiceAssistantWindowWithText(QStringLiteral("c"));
    windows->showVoiceAssistantWindowWithText(QStringLiteral("d"), QStringLiteral("e"));
    // Five feature windows are visible before the press.
    EXPECT_EQ(windows->visibleFeatureWindows().size(), 5);
    windows->closeAllAlter();
    EXPECT_TRUE(windows->visibleFeatureWindows().isEmpty());
    EXPECT_EQ(windows->vexoRecordingWindowController(), nullptr);
    EXPECT_EQ(windows->vexoRecordFailedWindowController(), nullptr);
    EXPECT_EQ(windows->vexoDictationResultWindowController(), nullptr);
    EXPECT_EQ(windows->vexoTranslationWindowController(), nullptr);

    // After closeAllAlter, a new dictation text opens a fresh window holding only that text.
    windows->showDictationWithText(QStringLiteral("new run"), false);
    settle();
    ASSERT_NE(windows->vexoDictationResultWindowController(), nullptr);
    EXPECT_EQ(windows->vexoDictationResultWindowController()->dictationTextView()->toPlainText(),
              QStringLiteral("new run"));
}
