/*
 * Exercises the floating feature windows with English as the user language and a known clipboard
 * text. It covers the localized captions, size and placement of the recording and failure windows.
 * It checks how setters, the pointer and a shortened close delay decide when the timed result
 * windows start their close timer and close. It checks copy buttons that write their field to the
 * clipboard on a later event-loop turn, and assistant table rows tall enough for their wrapped
 * text. Helpers send synthetic enter and leave events to the white background view that tracks the
 * pointer.
 */
#include "platform/foundation/NotificationCenter.h"
#include "services/support/RQChangeLanguage.h"
#include "support/Wait.h"
#include "ui/controls/RQCustomButton.h"
#include "ui/controls/RQLineLimitedTextField.h"
#include "ui/controls/RQTextField.h"
#include "ui/controls/RQVexoAlterWhiteBgView.h"
#include "ui/controls/RQVexoCustomButton.h"
#include "ui/controls/RQVoiceTextField.h"
#include "ui/windows/RQVexoAssistantLeftCell.h"
#include "ui/windows/RQVexoAssistantRightCell.h"
#include "ui/windows/RQVexoAssistantSingleWindowController.h"
#include "ui/windows/RQVexoAssistantWindowController.h"
#include "ui/windows/RQVexoDictationResultWindowController.h"
#include "ui/windows/RQVexoRecordFailedWindowController.h"
#include "ui/windows/RQVexoRecordingWindowController.h"
#include "ui/windows/RQVexoTranslationWindowController.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The close delay used in tests, in ms. Waits of twice this long show that a timer which should
// not run really did not.
constexpr int kShortDelay = 150;

// Looks keys up through the same localization the windows use, so expected texts follow the
// English table set in SetUp.
QString text(const char* key)
{
    return RQChangeLanguage::localizedString(QString::fromLatin1(key));
}

// Sends the event straight to the view, with no real pointer. The enter event carries the point
// 1,1 in local, window and screen coordinates.
void sendPointer(QWidget* view, QEvent::Type type)
{
    if (type == QEvent::Enter) {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(view, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(view, &leave);
    }
}

// Returns the first RQVexoAlterWhiteBgView under the window, or nullptr if there is none. The
// tests send it the enter and leave events that drive the close timer.
QWidget* trackingBackground(QWidget* window)
{
    return window->findChild<RQVexoAlterWhiteBgView*>();
}

void clickCopy(RQVexoCustomButton* button)
{
    // Clicks at the centre so that both press and release land inside the button.
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

class FeatureWindows : public testing::Test
{
protected:
    void SetUp() override
    {
        RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
        // A known clipboard text lets the copy tests tell a written clipboard from an untouched
        // one.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }
};

} // namespace

TEST_F(FeatureWindows, RecordingWindowsShowTheirTitles)
{
    RQVexoRecordingWindowController recording;
    EXPECT_EQ(recording.recordingTF()->text(), text("recording_TitleString"));
    EXPECT_EQ(recording.recordingTitleTF()->text(), text("recording_dictation_TitleString"));
    recording.setRecordingTitle(text("recording_translation_TitleString"));
    EXPECT_EQ(recording.recordingTitleTF()->text(), text("recording_translation_TitleString"));
    // Fails if the lookup just returned the key, which would let the equalities above pass with no
    // translation at all.
    EXPECT_NE(text("recording_translation_TitleString"), QStringLiteral("recording_translation_TitleString"));

    RQVexoRecordFailedWindowController failed;
    EXPECT_EQ(failed.recordingFailDetailTF()->text(), text("recording_fail_TitleString"));
    // An empty title is shown as empty, not replaced by a default.
    failed.setRecordingFailTitle(QString());
    EXPECT_EQ(failed.recordingFailTitleTF()->text(), QString());
    failed.setRecordingFailTitle(text("foundation_app_actionSetting_actionOpenError"));
    EXPECT_EQ(failed.recordingFailTitleTF()->text(), text("foundation_app_actionSetting_actionOpenError"));
}

// A cause the user can act on takes the caption's place; the window grows to show it
// whole and keeps its lower-left corner at the feature origin, on screen or not yet.
TEST_F(FeatureWindows, FailureWindowShowsACauseWhole)
{
    const QString cause =
        QStringLiteral("The service is not set up. Add [kx] stt_lookup_host, app_key, secret to "
                       "/home/someone/.config/vexo-mouse/services.conf, then try again.");
    // Runs both orders, setting the cause after the window is shown and before it. The window must
    // size and place itself the same way either way.
    for (const bool shownFirst : {false, true}) {
        SCOPED_TRACE(shownFirst ? "shown first" : "before it shows");
        RQVexoRecordFailedWindowController failed;
        if (shownFirst)
            failed.orderFrontAtFeatureOrigin();
        failed.setRecordingFailCause(cause);
        if (!shownFirst)
            failed.orderFrontAtFeatureOrigin();
        failed.setRecordingFailTitle(text("recording_dictation_TitleString"));
        QLabel* detail = failed.recordingFailDetailTF();
        ASSERT_TRUE(waitUntil([&] { return failed.isVisible() && detail->height() > 0; }));
        EXPECT_EQ(detail->text(), cause);
        // The label is at least as tall as its wrapped text needs at its width, so no line of the
        // cause is cut.
        EXPECT_GE(detail->height(), detail->heightForWidth(detail->width()));
        EXPECT_GT(failed.height(), 88);
        EXPECT_EQ(failed.width(), 360);
        EXPECT_EQ(failed.frameOrigin(),
                  RQVexoFloatingWindowController::featureOrigin(QGuiApplication::primaryScreen()));
        failed.close();
    }
    // No cause: the caption stays, in the window's own size.
    RQVexoRecordFailedWindowController plain;
    plain.setRecordingFailCause(QString());
    plain.orderFrontAtFeatureOrigin();
    EXPECT_EQ(plain.recordingFailDetailTF()->text(), text("recording_fail_TitleString"));
    // 360x88 is the window's size without a cause; with a cause only the height grows.
    EXPECT_EQ(plain.size(), QSize(360, 88));
    plain.close();
}

TEST_F(FeatureWindows, CloseTimerFollowsTheSettersAndThePointer)
{
    // Each timed window and the setter call that completes it.
    struct Case
    {
        const char* what;
        std::function<RQVexoTimedWindowController*()> make;
        std::function<void(RQVexoTimedWindowController*)> partial; // nullptr: every call completes
        std::function<void(RQVexoTimedWindowController*)> complete;
    };
    // For dictation, a text marked final completes the window. For translation, a non-empty second
    // text completes it and an empty one is partial. The assistant windows have no partial call,
    // because any call starts their timer.
    const Case cases[] = {
        {"dictation", [] { return new RQVexoDictationResultWindowController; },
         [](auto* w) {
             static_cast<RQVexoDictationResultWindowController*>(w)->setDataWithText("par", false);
         },
         [](auto* w) {
             static_cast<RQVexoDictationResultWindowController*>(w)->setDataWithText("final", true);
         }},
        {"translation", [] { return new RQVexoTranslationWindowController; },
         [](auto* w) {
             static_cast<RQVexoTranslationWindowController*>(w)->setDataWithVoiceText("hello", "");
         },
         [](auto* w) {
             static_cast<RQVexoTranslationWindowController*>(w)->setDataWithVoiceText("hello", "翻译失败");
         }},
        {"assistant single", [] { return new RQVexoAssistantSingleWindowController; }, nullptr,
         [](auto* w) {
             static_cast<RQVexoAssistantSingleWindowController*>(w)->setDataWithVoiceText("", "");
         }},
        {"assistant", [] { return new RQVexoAssistantWindowController; }, nullptr,
         [](auto* w) { static_cast<RQVexoAssistantWindowController*>(w)->setDataWithVoiceText("", ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<RQVexoTimedWindowController> window(c.make());
        window->setCloseDelayForTesting(kShortDelay);
        window->orderFrontAtFeatureOrigin();
        // The pointer monitors are present once the window is shown and, as checked below, gone
        // once it closes.
        EXPECT_TRUE(window->hasPointerMonitors());
        if (c.partial) {
            c.partial(window.get());
            EXPECT_FALSE(window->hasCloseTimer()); // an incomplete text starts no timer
            spinFor(kShortDelay * 2);              // and the window outlives the close delay
            EXPECT_TRUE(window->isVisible());
        }
        c.complete(window.get());
        EXPECT_TRUE(window->hasCloseTimer());
        if (c.partial) {
            c.partial(window.get()); // a later partial text leaves the running timer alone
            EXPECT_TRUE(window->hasCloseTimer());
        }

        // The pointer entering any tracking view holds the window open ...
        sendPointer(trackingBackground(window.get()), QEvent::Enter);
        // Entering stops the timer rather than pausing it; leaving starts a new one with the full
        // delay.
        EXPECT_FALSE(window->hasCloseTimer());
        spinFor(kShortDelay * 2); // longer than the close delay: no close comes
        EXPECT_TRUE(window->isVisible());
        // ... and leaving it starts the timer again.
        sendPointer(trackingBackground(window.get()), QEvent::Leave);
        EXPECT_TRUE(window->hasCloseTimer());
        // With the 150 ms delay, the close comes within waitUntil's wait.
        EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); }));
        EXPECT_TRUE(window->isClosed());
        EXPECT_FALSE(window->hasPointerMonitors());

        // Closed: pointer events in other windows start nothing, setters do not reopen it.
        RQVexoAlterWhiteBgView other;
        other.show();
        sendPointer(&other, QEvent::Leave);
        EXPECT_FALSE(window->hasCloseTimer());
        if (c.partial)
            c.partial(window.get());
        c.complete(window.get());
        // Any reopening would be queued, so the event loop is drained before visibility is
        // checked.
        ASSERT_TRUE(waitForQueued());
        EXPECT_FALSE(window->isVisible());
    }
}

TEST_F(FeatureWindows, PointerLeavingBeforeCompletionStartsTheTimer)
{
    RQVexoDictationResultWindowController window;
    window.setCloseDelayForTesting(kShortDelay);
    window.orderFrontAtFeatureOrigin();
    window.setDataWithText(QStringLiteral("partial"), false);
    // Leaving starts the timer even though the text is still partial.
    sendPointer(trackingBackground(&window), QEvent::Leave);
    EXPECT_TRUE(window.hasCloseTimer());
    EXPECT_TRUE(waitUntil([&] { return !window.isVisible(); }));
}

TEST_F(FeatureWindows, StartingTheTimerAgainReplacesTheFirst)
{
    // The window must still be open after the first timer's time and before the
    // second's; the margins on both sides allow for a loaded machine.
    RQVexoAssistantSingleWindowController window;
    window.setCloseDelayForTesting(1500);
    window.orderFrontAtFeatureOrigin();
    window.setDataWithVoiceText(QStringLiteral("one"), QString());
    // The timer object is kept to show that the second call replaces it with a new QTimer.
    QTimer* first = window.timer();
    spinFor(600);
    window.setDataWithVoiceText(QStringLiteral("two"), QString());
    EXPECT_NE(window.timer(), first);
    // The first timer would have fired at 1500 ms, while the second runs out at 600+1500=2100 ms
    // from the first start. At 1700 ms the window must still be open, which leaves 200 ms of
    // margin after the first deadline and 400 ms before the second.
    spinFor(1100); // 1700 ms after the first start, 1100 after the second
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(waitUntil([&] { return !window.isVisible(); }));
}

TEST_F(FeatureWindows, CopyButtonsWriteTheirFieldOnALaterTurn)
{
    const QString multiLine = QStringLiteral("first line\nsecond line");
    QString longText;
    // 80 repetitions of "long " give 400 characters, more than a 4-line field shows.
    for (int i = 0; i < 80; ++i)
        longText += QStringLiteral("long ");

    RQVexoDictationResultWindowController dictation;
    RQVexoTranslationWindowController translation;
    struct Case
    {
        const char* what;
        std::function<void()> fill;
        RQVexoCustomButton* button;
        QString copied; // empty: the clipboard keeps its content
    };
    // An empty field leaves the clipboard as it was. Any other field is copied whole, with line
    // breaks and lines the field hides, and text/plain is the only clipboard format.
    const Case cases[] = {
        {"dictation, empty", [&] { dictation.setDataWithText(QString(), false); },
         dictation.dictationCopyBtn(), QString()},
        {"dictation, line breaks kept", [&] { dictation.setDataWithText(multiLine, false); },
         dictation.dictationCopyBtn(), multiLine},
        {"translation source, empty",
         [&] { translation.setDataWithVoiceText(QString(), QStringLiteral("x")); },
         translation.originCopyBtn(), QString()},
        {"translation source, longer than 4 lines", [&] { translation.setDataWithVoiceText(longText, "y"); },
         translation.originCopyBtn(), longText},
        {"translation result", [&] { translation.setDataWithVoiceText("a", QStringLiteral("结果")); },
         translation.translationCopyBtn(), QStringLiteral("结果")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        c.fill();
        // Every copy button carries the localized copy title, whatever its field holds.
        EXPECT_EQ(c.button->defaultTitle().value_or(QString()), text("recording_copy_TitleString"));
        clickCopy(c.button);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before")); // queued, not yet
        // The write runs on a queued call, so the event loop must turn before the clipboard
        // changes.
        ASSERT_TRUE(waitForQueued());
        const QString want = c.copied.isEmpty() ? QStringLiteral("before") : c.copied;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), want);
        if (!c.copied.isEmpty()) {
            EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->formats(), QStringList{"text/plain"});
        }
    }
    // The 4-line field shows 4 lines but keeps the whole text.
    EXPECT_EQ(translation.originTextTF()->maximumNumberOfLines(), 4);
    EXPECT_EQ(translation.translationTextTF()->maximumNumberOfLines(), 4);
}

TEST_F(FeatureWindows, TranslationTextsAndLanguageButton)
{
    RQVexoTranslationWindowController window;
    window.setCloseDelayForTesting(kShortDelay);
    window.orderFrontAtFeatureOrigin();
    EXPECT_EQ(window.translationTitleTF()->text(), text("recording_translation_TitleString"));
    EXPECT_EQ(window.languageSettingBtn()->title(), text("foundation_app_languageSetting_Title"));
    EXPECT_DOUBLE_EQ(window.languageSettingBtn()->cornerRadius(), 20);
    // The language button's background is 0xFB9761, compared without alpha.
    EXPECT_EQ(window.languageSettingBtn()->backgroundNormalColor().rgb(), QColor(0xFB, 0x97, 0x61).rgb());

    window.setDataWithVoiceText(QStringLiteral("你好"), QString());
    // An empty translation leaves the field empty and counts as incomplete, so no close timer
    // starts.
    EXPECT_EQ(window.translationTextTF()->text(), QString());
    EXPECT_FALSE(window.hasCloseTimer());

    int posted = 0;
    QObject observer;
    // The handler counts posts and checks that the notification carries no object and no user
    // info.
    NotificationCenter::defaultCenter().addObserver(
        &observer, QStringLiteral("translationSettingNSNotification"), [&](const Notification& n) {
            ++posted;
            EXPECT_EQ(n.object, nullptr);
            EXPECT_TRUE(n.userInfo.isEmpty());
        });
    RQCustomButton* button = window.languageSettingBtn();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(posted, 1);
    // Clicking the language button posts the notification but does not close the window.
    EXPECT_TRUE(window.isVisible());
}

TEST_F(FeatureWindows, SingleAssistantShowsOnlyTheFirstText)
{
    RQVexoAssistantSingleWindowController window;
    EXPECT_EQ(window.singleTitleTF()->text(), text("recording_assistant_TitleString"));
    EXPECT_EQ(window.assistantResultTF()->maximumNumberOfLines(), 4);
    // The result field shows the first argument, not the second. An empty first argument still
    // starts the close timer.
    window.setDataWithVoiceText(QString(), QStringLiteral("not shown"));
    EXPECT_EQ(window.assistantResultTF()->text(), QString());
    EXPECT_TRUE(window.hasCloseTimer());
    // A later call replaces the shown text with its own first argument.
    window.setDataWithVoiceText(QStringLiteral("shown"), QString());
    EXPECT_EQ(window.assistantResultTF()->text(), QStringLiteral("shown"));
}

TEST_F(FeatureWindows, AssistantRowsAreAsHighAsTheirShownText)
{
    QString answer;
    for (int i = 0; i < 30; ++i)
        answer += QStringLiteral("answer%1 ").arg(i);
    struct Case
    {
        const char* what;
        QString voice;
        QString result;
        int rows;
    };
    // Once either text is non-empty there are two rows: row 0 is a right cell with the request and
    // row 1 a left cell with the answer. Both empty gives no rows.
    const Case cases[] = {
        {"both empty", QString(), QString(), 0},
        {"empty request", QString(), QStringLiteral("the answer"), 2},
        {"empty answer", QStringLiteral("the request"), QString(), 2},
        {"long answer", QStringLiteral("question"), answer, 2},
        {"answer with line breaks", QStringLiteral("q"), QStringLiteral("one\ntwo\nthree"), 2},
        {"Chinese answer", QStringLiteral("今天天气怎么样"),
         QStringLiteral("今天北京晴，气温十五到二十五度，"
                        "适合外出活动，请注意防晒。"),
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RQVexoAssistantWindowController window;
        window.orderFrontAtFeatureOrigin();
        window.setDataWithVoiceText(c.voice, c.result);
        EXPECT_TRUE(window.hasCloseTimer());
        QTableWidget* table = window.assistantTableView();
        ASSERT_EQ(table->rowCount(), c.rows);
        ASSERT_EQ(window.numberOfRowsInTableView(), c.rows);
        if (c.rows == 0)
            continue;
        auto* right = qobject_cast<RQVexoAssistantRightCell*>(table->cellWidget(0, 0));
        auto* left = qobject_cast<RQVexoAssistantLeftCell*>(table->cellWidget(1, 0));
        ASSERT_TRUE(right && left);
        EXPECT_EQ(right->voiceTF()->text(), c.voice);
        EXPECT_EQ(left->resultTF()->text(), c.result);
        const struct
        {
            QString text;
            RQLineLimitedTextField* field;
            int row;
        } rows[] = {{c.voice, right->voiceTF(), 0}, {c.result, left->resultTF(), 1}};
        for (const auto& r : rows) {
            if (r.text.isEmpty()) {
                // A row whose text is empty keeps the base height of 50.
                EXPECT_EQ(table->rowHeight(r.row), 50);
                continue;
            }
            // The row holds the whole text as the field lays it out: nothing is cut.
            QCoreApplication::processEvents();
            const int needed = r.field->heightForWidth(RQVexoAssistantWindowController::kTextWidth);
            // The row is the field's text height plus 50, at most 4 px more.
            EXPECT_GE(table->rowHeight(r.row), needed + 50);
            EXPECT_LE(table->rowHeight(r.row), needed + 54);
            EXPECT_EQ(r.field->width(), RQVexoAssistantWindowController::kTextWidth);
            EXPECT_GE(r.field->height(), needed);
        }
    }
    // Line breaks count as shown: three short lines are higher than one.
    EXPECT_GT(RQVexoAssistantWindowController::sizeForWidth(290, 0, QStringLiteral("one\ntwo\nthree")),
              RQVexoAssistantWindowController::sizeForWidth(290, 0, QStringLiteral("one two three")));
    // An empty text needs no height at all.
    EXPECT_EQ(RQVexoAssistantWindowController::sizeForWidth(290, 0, QString()), 0);
}
