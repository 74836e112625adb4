#include "app/RQVexoMainViewController.h"
#include "doubles/FakeMainQueue.h"
#include "platform/Platform.h"
#include "services/support/RQChangeLanguage.h"
#include "support/Wait.h"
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
    void SetUp() override { RQChangeLanguage::setUserLanguage(QStringLiteral("en")); }

    FakeMainQueue& clock() { return static_cast<FakeMainQueue&>(*platform->mainQueue); }
    static void settle() { spinFor(30); }
    static bool onScreen(QWidget* window) { return window && window->isVisible(); }

    std::unique_ptr<Platform> platform = Platform::createFake();
    std::unique_ptr<RQVexoMainViewController> coordinator =
        std::make_unique<RQVexoMainViewController>(*platform);
};

} // namespace

TEST_F(FeatureWindowPresentationTest, DictationWindowIsReusedForTheTextsOfARunAndItsTimerStartsWithTheLast)
{
    coordinator->showAudioRecorderViewWithTitle(QStringLiteral("Dictation"));
    // An empty text changes nothing, not even the recording window.
    coordinator->showDictationWithText(QString(), false);
    coordinator->showDictationWithText(QStringLiteral(""), true);
    settle();
    ASSERT_TRUE(onScreen(coordinator->vexoRecordingWindowController()));
    EXPECT_EQ(coordinator->vexoDictationResultWindowController(), nullptr);

    coordinator->showDictationWithText(QStringLiteral("今天"), false);
    // Queued: nothing changes before the caller's step ends.
    EXPECT_NE(coordinator->vexoRecordingWindowController(), nullptr);
    coordinator->showDictationWithText(QStringLiteral("今天天气"), false);
    settle();
    EXPECT_EQ(coordinator->vexoRecordingWindowController(), nullptr);
    RQVexoDictationResultWindowController* window = coordinator->vexoDictationResultWindowController();
    ASSERT_TRUE(onScreen(window));
    EXPECT_EQ(window->dictationTextView()->toPlainText(), QStringLiteral("今天天气"));
    EXPECT_FALSE(window->hasCloseTimer());

    coordinator->showDictationWithText(QStringLiteral("今天天气很好"), true);
    settle();
    EXPECT_EQ(coordinator->vexoDictationResultWindowController(), window);
    EXPECT_EQ(window->dictationTextView()->toPlainText(), QStringLiteral("今天天气很好"));
    EXPECT_TRUE(window->hasCloseTimer());
    EXPECT_EQ(coordinator->visibleFeatureWindows().size(), 1);
}

TEST_F(FeatureWindowPresentationTest, FirstTextThatIsAlsoTheLastOpensAWindowThatTimesOut)
{
    coordinator->showDictationWithText(QStringLiteral("done"), true);
    settle();
    ASSERT_NE(coordinator->vexoDictationResultWindowController(), nullptr);
    EXPECT_TRUE(coordinator->vexoDictationResultWindowController()->hasCloseTimer());
}

TEST_F(FeatureWindowPresentationTest, TranslationWindowOpensAlsoForAnEmptyTextAndLeavesTheRecordingWindow)
{
    coordinator->showAudioRecorderViewWithTitle(QStringLiteral("Voice Translation"));
    coordinator->showTranslationWindowsWithText(QString(), false);
    settle();
    RQVexoTranslationWindowController* window = coordinator->vexoTranslationWindowController();
    ASSERT_TRUE(onScreen(window));
    EXPECT_TRUE(onScreen(coordinator->vexoRecordingWindowController()));
    coordinator->showTranslationWindowsWithText(QStringLiteral("hello"), true);
    settle();
    EXPECT_EQ(coordinator->vexoTranslationWindowController(), window);
    EXPECT_EQ(window->originTextTF()->text(), QStringLiteral("hello"));
    // The close timer waits for the translation.
    EXPECT_FALSE(window->hasCloseTimer());
}

TEST_F(FeatureWindowPresentationTest, AssistantWindowsAreNewEachTimeAndAPressClosesOnlyTheHeldOnes)
{
    coordinator->showVoiceAssistantWindowWithText(QStringLiteral("first"));
    QPointer<RQVexoAssistantSingleWindowController> first =
        coordinator->vexoAssistantSingleWindowController();
    coordinator->showVoiceAssistantWindowWithText(QStringLiteral("second"));
    QPointer<RQVexoAssistantSingleWindowController> second =
        coordinator->vexoAssistantSingleWindowController();
    coordinator->showVoiceAssistantWindowWithText(QStringLiteral("question"), QStringLiteral("answer"));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(onScreen(first));
    EXPECT_TRUE(onScreen(second));
    EXPECT_EQ(first->frameOrigin(), second->frameOrigin());
    EXPECT_EQ(coordinator->vexoAssistantWindowController()->resultTextString(), QStringLiteral("answer"));
    EXPECT_EQ(coordinator->visibleFeatureWindows().size(), 3);

    coordinator->closeAllAlter();
    EXPECT_EQ(coordinator->vexoAssistantSingleWindowController(), nullptr);
    EXPECT_EQ(coordinator->vexoAssistantWindowController(), nullptr);
    EXPECT_FALSE(onScreen(second));
    // The older window stays until its own timer closes it.
    ASSERT_TRUE(first);
    EXPECT_TRUE(onScreen(first));
    EXPECT_TRUE(first->hasCloseTimer());
    first->close();
    coordinator->closeAllAlter();
    EXPECT_TRUE(coordinator->visibleFeatureWindows().isEmpty());
}

TEST_F(FeatureWindowPresentationTest, EachFailureWindowClosesFiveSecondsAfterItOpened)
{
    coordinator->showAudioRecorderViewWithTitle(QStringLiteral("Dictation"));
    coordinator->showAudioRecorderFailViewWithTitle(QStringLiteral("first"));
    EXPECT_EQ(coordinator->vexoRecordingWindowController(), nullptr);
    QPointer<RQVexoRecordFailedWindowController> first = coordinator->vexoRecordFailedWindowController();
    coordinator->closeWithDelayTime(5, first);
    clock().advance(3000);
    ASSERT_TRUE(onScreen(first));
    EXPECT_EQ(first->recordingFailTitleTF()->text(), QStringLiteral("first"));

    coordinator->showAudioRecorderFailViewWithTitle(QStringLiteral("second"));
    RQVexoRecordFailedWindowController* second = coordinator->vexoRecordFailedWindowController();
    coordinator->closeWithDelayTime(5, second);
    EXPECT_FALSE(onScreen(first));
    clock().advance(2500); // the first window's time: the second stays
    EXPECT_TRUE(onScreen(second));
    EXPECT_EQ(coordinator->vexoRecordFailedWindowController(), second);
    clock().advance(2500);
    EXPECT_FALSE(onScreen(second));
    // Closed by its timer, the window stays referenced; closing it again does nothing.
    EXPECT_EQ(coordinator->vexoRecordFailedWindowController(), second);
    coordinator->closeRecordingFailWindow();
    EXPECT_EQ(coordinator->vexoRecordFailedWindowController(), nullptr);
    coordinator->closeWithDelayTime(1, nullptr);
    clock().advance(1000);
}

TEST_F(FeatureWindowPresentationTest, APressClosesEveryHeldWindowSoTheNextRunStartsWithNone)
{
    coordinator->showAudioRecorderViewWithTitle(QStringLiteral("Dictation"));
    coordinator->showTranslationWindowsWithText(QStringLiteral("a"), true);
    coordinator->showDictationWithText(QStringLiteral("b"), true);
    settle();
    coordinator->showAudioRecorderFailViewWithTitle(QStringLiteral("failed"));
    coordinator->showVoiceAssistantWindowWithText(QStringLiteral("c"));
    coordinator->showVoiceAssistantWindowWithText(QStringLiteral("d"), QStringLiteral("e"));
    EXPECT_EQ(coordinator->visibleFeatureWindows().size(), 5);
    coordinator->closeAllAlter();
    EXPECT_TRUE(coordinator->visibleFeatureWindows().isEmpty());
    EXPECT_EQ(coordinator->vexoRecordingWindowController(), nullptr);
    EXPECT_EQ(coordinator->vexoRecordFailedWindowController(), nullptr);
    EXPECT_EQ(coordinator->vexoDictationResultWindowController(), nullptr);
    EXPECT_EQ(coordinator->vexoTranslationWindowController(), nullptr);

    coordinator->showDictationWithText(QStringLiteral("new run"), false);
    settle();
    ASSERT_NE(coordinator->vexoDictationResultWindowController(), nullptr);
    EXPECT_EQ(coordinator->vexoDictationResultWindowController()->dictationTextView()->toPlainText(),
              QStringLiteral("new run"));
}
