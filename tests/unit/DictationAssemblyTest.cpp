/*
 * Tests how the main view controller builds dictation text from iFlytek and KX speech replies and
 * what it does with that text. The replies are fed straight into showWithResult, dictationCallback
 * and kx_dictationCallback rather than over a connection. The tests check segment correction by
 * append and replace operations, the choice of the best KX reply, the blank rule, insertion
 * through the clipboard and a paste key, the result, translation and failure windows, and the
 * removal of recordings in the documents directory. Each test gets a fake platform and a fresh
 * controller from SetUp. Window updates and insertions are queued on the fake main queue, so a
 * test calls settle() before it reads windows, the clipboard or posted keys.
 */
#include "app/RQDictationAssembly.h"
#include "app/RQVexoMainViewController.h"
#include "doubles/FakeAudioRecorderBackend.h"
#include "doubles/FakeClipboard.h"
#include "doubles/FakeKeySynthesizer.h"
#include "doubles/FakeMainQueue.h"
#include "platform/Platform.h"
#include "platform/foundation/ContainerPaths.h"
#include "platform/foundation/UserDefaults.h"
#include "services/net/JSONRecord.h"
#include "services/net/RQError.h"
#include "services/speech/RQAudioRecorder.h"
#include "services/speech/iflytek/RQDictationUploadResult.h"
#include "services/speech/kx/RQKXWebSocketSendDataResult.h"
#include "services/support/RQChangeLanguage.h"
#include "services/support/RQVexoLogManager.h"
#include "support/KxSpeechStandIn.h"
#include "support/MainQueueDrain.h"
#include "ui/controls/RQLineLimitedTextField.h"
#include "ui/windows/RQVexoDictationResultWindowController.h"
#include "ui/windows/RQVexoRecordFailedWindowController.h"
#include "ui/windows/RQVexoRecordingWindowController.h"
#include "ui/windows/RQVexoTranslationWindowController.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using KXReplies = QList<std::shared_ptr<RQKXWebSocketSendDataResult>>;

// One dictation reply as the iFlytek service sends it; the text comes as one
// candidate per character.
std::shared_ptr<RQDictationUploadResult> iflytekReply(int sn, const char* pgs, QList<int> rg,
                                                      const QString& text, bool last)
{
    // Each character becomes its own word entry with a single candidate, so the controller has to
    // join the w values to rebuild the text; "今天" gives two entries.
    QJsonArray words;
    for (const QChar c : text)
        words.append(
            QJsonObject{{QStringLiteral("bg"), 0},
                        {QStringLiteral("cw"), QJsonArray{QJsonObject{{QStringLiteral("w"), QString(c)}}}}});
    QJsonObject result{{QStringLiteral("sn"), sn},
                       {QStringLiteral("ls"), last},
                       {QStringLiteral("bg"), 0},
                       {QStringLiteral("ed"), 0},
                       {QStringLiteral("ws"), words}};
    // A null pgs leaves the operation out entirely, which is how the "reply without an operation"
    // case is built.
    if (pgs)
        result.insert(QStringLiteral("pgs"), QString::fromLatin1(pgs));
    // rg is only written when it is non-empty; {2, 2} becomes the JSON array [2, 2].
    if (!rg.isEmpty()) {
        QJsonArray range;
        for (int n : rg)
            range.append(n);
        result.insert(QStringLiteral("rg"), range);
    }
    // data.status is 2 for the last reply and 1 otherwise, matching the ls flag in the result.
    const QJsonObject reply{{QStringLiteral("code"), 0},
                            {QStringLiteral("sid"), QStringLiteral("iat000")},
                            {QStringLiteral("message"), QStringLiteral("success")},
                            {QStringLiteral("data"), QJsonObject{{QStringLiteral("status"), last ? 2 : 1},
                                                                 {QStringLiteral("result"), result}}}};
    // The reply goes through the same JSONRecord decoding as real replies; a failed decode is
    // reported, but the empty pointer is still returned.
    auto record = JSONRecord::decode<RQDictationUploadResult>(reply);
    EXPECT_TRUE(record);
    return record;
}

// One KX recognition reply; absent members are left out of its content.
std::shared_ptr<RQKXWebSocketSendDataResult>
kxReply(std::optional<QString> transcript, std::optional<QString> confidence, bool completed = false)
{
    auto record = KxSpeechStandIn::recognitionRecord(transcript.value_or(QString()),
                                                     confidence.value_or(QString()), completed);
    EXPECT_TRUE(record);
    return record;
}

// The non-empty check stops a missing translation key from making a comparison with an empty
// failure title pass by accident.
QString title(const char* key)
{
    const QString text = RQChangeLanguage::localizedString(QString::fromLatin1(key));
    EXPECT_FALSE(text.isEmpty()) << key;
    return text;
}

// Some tests call SetUp again inside a loop. That replaces the controller, while the platform and
// its fakes (clipboard, keys, clock) are kept, so tests clear those fakes themselves when they
// need to.
class DictationAssemblyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With no dictationValue stored, the KX case without a language expects a trailing blank,
        // so each test starts from that state unless it sets one.
        UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("dictationValue"));
        RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
        // Clears the log so getLog checks only see lines from this test.
        RQVexoLogManager::remove();
        coordinator = std::make_unique<RQVexoMainViewController>(*platform);
        // Recordings live in the first documents directory; creating it lets writeFile and the
        // controller's recording path open files there.
        documents = ContainerPaths::documentsDirectories().first();
        QDir().mkpath(documents);
    }
    void TearDown() override { coordinator.reset(); }

    // These casts depend on Platform::createFake having installed exactly these fake types.
    FakeClipboard& clipboard() { return static_cast<FakeClipboard&>(*platform->clipboard); }
    FakeKeySynthesizer& keys() { return static_cast<FakeKeySynthesizer&>(*platform->keySynthesizer); }
    FakeMainQueue& clock() { return static_cast<FakeMainQueue&>(*platform->mainQueue); }

    // Lets queued window updates and insertions run; the target fetches each text.
    void settle()
    {
        // Runs queued work, then polls for up to 15000 ms until the text inserter is idle. Each
        // poll calls fetch() so that pasted text is read, as a target application would. The queue
        // is drained again at the end because finished insertions can queue more window updates.
        ASSERT_TRUE(drainMainQueue(clock()));
        ASSERT_TRUE(waitUntil(
            [this] {
                clipboard().fetch();
                return platform->textInserter->isIdle();
            },
            15000));
        ASSERT_TRUE(drainMainQueue(clock()));
    }
    void writeFile(const QString& name, const QByteArray& bytes = "x")
    {
        QFile f(documents + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    bool exists(const QString& name) const { return QFile::exists(documents + QLatin1Char('/') + name); }
    QString dictationWindowText() const
    {
        RQVexoDictationResultWindowController* w = coordinator->vexoDictationResultWindowController();
        // Returns "(no window)" when there is no window, so a comparison with expected text fails
        // visibly instead of matching an empty string.
        return w ? w->dictationTextView()->toPlainText() : QStringLiteral("(no window)");
    }
    QString failureTitle() const
    {
        RQVexoRecordFailedWindowController* w = coordinator->vexoRecordFailedWindowController();
        // An empty result means there is no visible failure window, and tests use that to mean the
        // window is closed.
        return w && w->isVisible() ? w->recordingFailTitleTF()->text() : QString();
    }

    std::unique_ptr<Platform> platform = Platform::createFake();
    std::unique_ptr<RQVexoMainViewController> coordinator;
    QString documents;
};

} // namespace

TEST_F(DictationAssemblyTest, IflytekRepliesAreCorrectedAppendedAndReplaced)
{
    struct Reply
    {
        int sn;
        const char* pgs;
        QList<int> rg;
        const char* text;
    };
    struct Case
    {
        const char* name;
        QList<Reply> replies;
        QStringList corrected;
    };
    // Traces: replies x, y, w followed by rpl with rg {2,3} give x, y, v, because the range starts
    // after the first segment and only the last entry is replaced. In the first case, rg {2,2}
    // replaces y with z. rg {1,2} starts at the first segment and collapses everything into c. A
    // rpl with nothing collected yet simply starts the list.
    const Case cases[] = {
        {"replacement of the segment before",
         {{1, "apd", {}, "x"}, {2, "apd", {}, "y"}, {3, "rpl", {2, 2}, "z"}},
         {QStringLiteral("x"), QStringLiteral("z")}},
        {"a range short of the first segment replaces the last entry only",
         {{1, "apd", {}, "x"}, {2, "apd", {}, "y"}, {3, "apd", {}, "w"}, {4, "rpl", {2, 3}, "v"}},
         {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("v")}},
        {"a range from the first segment to the one before replaces everything",
         {{1, "apd", {}, "a"}, {2, "apd", {}, "b"}, {3, "rpl", {1, 2}, "c"}},
         {QStringLiteral("c")}},
        {"a reply without an operation changes nothing",
         {{1, "apd", {}, "a"}, {2, nullptr, {}, "b"}},
         {QStringLiteral("a")}},
        {"a replacement with nothing yet to replace starts the text",
         {{1, "rpl", {3, 4}, "q"}},
         {QStringLiteral("q")}},
    };
    for (const Case& c : cases) {
        // A fresh controller for each case; the shared clipboard stays empty because no case sends
        // a final reply.
        SetUp();
        for (const Reply& r : c.replies)
            coordinator->showWithResult(iflytekReply(r.sn, r.pgs, r.rg, QString::fromUtf8(r.text), false));
        EXPECT_EQ(coordinator->audioCorrectResultArray, c.corrected) << c.name;
        // audioResultArray keeps one raw entry per reply, including the reply without an
        // operation, while only audioCorrectResultArray reflects replacements.
        EXPECT_EQ(coordinator->audioResultArray.size(), c.replies.size()) << c.name;
        settle();
        EXPECT_EQ(dictationWindowText(), c.corrected.join(QString())) << c.name;
        EXPECT_TRUE(clipboard().written.isEmpty()) << c.name;
    }
}

TEST_F(DictationAssemblyTest, FinalIflytekReplyIsShownInsertedAndEndsTheRun)
{
    // Two recording files and one unrelated file: the final reply must remove the .pcm and
    // .pcm.bak files and keep notes.txt.
    writeFile(QStringLiteral("vexo_mouse.pcm"));
    writeFile(QStringLiteral("older.pcm.bak"));
    writeFile(QStringLiteral("notes.txt"));
    // Set to 1 so that ending the run can be seen as a reset to 0.
    coordinator->AnalysisFlag = 1;
    coordinator->showWithResult(iflytekReply(1, "apd", {}, QStringLiteral("今天"), false));
    coordinator->showWithResult(iflytekReply(2, "apd", {}, QStringLiteral("天气"), false));
    // The final rpl with rg {1,2} replaces both earlier segments, so the corrected text is 今天天气很好.
    // The lists are cleared at once, while showing and pasting happen after settle.
    coordinator->showWithResult(iflytekReply(3, "rpl", {1, 2}, QStringLiteral("今天天气很好"), true));
    EXPECT_TRUE(coordinator->audioResultArray.isEmpty());
    EXPECT_TRUE(coordinator->audioCorrectResultArray.isEmpty());
    EXPECT_EQ(coordinator->AnalysisFlag, 0);
    EXPECT_FALSE(exists(QStringLiteral("vexo_mouse.pcm")));
    EXPECT_FALSE(exists(QStringLiteral("older.pcm.bak")));
    EXPECT_TRUE(exists(QStringLiteral("notes.txt")));
    settle();
    EXPECT_EQ(dictationWindowText(), QStringLiteral("今天天气很好"));
    EXPECT_TRUE(coordinator->vexoDictationResultWindowController()->hasCloseTimer());
    EXPECT_EQ(clipboard().written, QStringList{QStringLiteral("今天天气很好")});
    EXPECT_EQ(clipboard().content, QStringLiteral("今天天气很好"));
    EXPECT_EQ(keys().posted, QStringList{QStringLiteral("Control+v")});
    EXPECT_TRUE(RQVexoLogManager::getLog().value_or(QString()).contains(
        QStringLiteral("语音听写最终结果--今天天气很好")));
}

TEST_F(DictationAssemblyTest, EmptyFinalTextShowsTheFailureWindowAndInsertsNothing)
{
    writeFile(QStringLiteral("vexo_mouse.pcm"));
    // listenortrans is 1, so the expected failure title is the translation one.
    coordinator->listenortrans = 1;
    coordinator->showWithResult(iflytekReply(1, "apd", {}, QString(), true));
    EXPECT_TRUE(coordinator->audioCorrectResultArray.isEmpty());
    // An empty final text still removes the recording.
    EXPECT_FALSE(exists(QStringLiteral("vexo_mouse.pcm")));
    settle();
    EXPECT_EQ(failureTitle(), title("recording_translation_TitleString"));
    EXPECT_TRUE(clipboard().written.isEmpty());
    EXPECT_TRUE(keys().posted.isEmpty());
    // The failure window closes 5 seconds after it opened.
    clock().advance(4999);
    EXPECT_FALSE(failureTitle().isEmpty());
    clock().advance(1);
    EXPECT_TRUE(failureTitle().isEmpty());
}

TEST_F(DictationAssemblyTest, VoiceTranslationShowsTheRunningTextFromTheSecondSegmentOn)
{
    coordinator->listenortrans = 1;
    coordinator->showWithResult(iflytekReply(1, "apd", {}, QStringLiteral("good"), false));
    // After the first segment, no translation window appears yet.
    settle();
    EXPECT_EQ(coordinator->vexoTranslationWindowController(), nullptr);
    coordinator->showWithResult(iflytekReply(2, "apd", {}, QStringLiteral("day"), false));
    settle();
    ASSERT_NE(coordinator->vexoTranslationWindowController(), nullptr);
    EXPECT_EQ(coordinator->vexoTranslationWindowController()->originTextTF()->text(),
              QStringLiteral("goodday"));
    EXPECT_EQ(coordinator->vexoDictationResultWindowController(), nullptr);
    EXPECT_TRUE(clipboard().written.isEmpty());
}

TEST_F(DictationAssemblyTest, IflytekFailureShowsTheFailureWindowAndKeepsTheText)
{
    coordinator->showWithResult(iflytekReply(1, "apd", {}, QStringLiteral("a"), false));
    // A first argument of 0 with an RQError reports failure. The failure window gets the dictation
    // title because listenortrans stays unset, and the text collected so far is kept.
    coordinator->dictationCallback(
        0, QVariant::fromValue(RQError(RQError::Domain::Transport, 1, QStringLiteral("closed"))));
    settle();
    EXPECT_EQ(failureTitle(), title("recording_dictation_TitleString"));
    EXPECT_EQ(coordinator->audioCorrectResultArray, QStringList{QStringLiteral("a")});
    // The next reply closes the failure window.
    coordinator->showWithResult(iflytekReply(2, "apd", {}, QStringLiteral("b"), false));
    // No settle() is needed: the next reply closes the failure window within showWithResult
    // itself.
    EXPECT_TRUE(failureTitle().isEmpty());
}

TEST_F(DictationAssemblyTest, IflytekFinishStartsWithEmptyListsAndEmptyRecordingEndsQuietly)
{
    coordinator->audioResultArray = {QStringLiteral("left over")};
    coordinator->audioCorrectResultArray = {QStringLiteral("left over")};
    coordinator->showAudioRecorderViewWithTitle(QStringLiteral("recording"));
    // The path is taken after the recording window is shown; the empty file written next stands
    // for a recording with nothing in it.
    const QString path = coordinator->getPath();
    writeFile(QStringLiteral("vexo_mouse.pcm"), QByteArray());
    coordinator->dictationWithAudioPath(path);
    // Leftover lists are cleared at the start, even though the empty recording leads to nothing
    // being sent.
    EXPECT_TRUE(coordinator->audioResultArray.isEmpty());
    EXPECT_TRUE(coordinator->audioCorrectResultArray.isEmpty());
    EXPECT_EQ(coordinator->vexoRecordingWindowController(), nullptr);
    // Nothing recorded: nothing is shown or removed.
    EXPECT_TRUE(exists(QStringLiteral("vexo_mouse.pcm")));
    settle();
    EXPECT_TRUE(failureTitle().isEmpty());
}

TEST_F(DictationAssemblyTest, KxBestReplyIsTheHighestConfidenceWithTiesToTheLater)
{
    struct Case
    {
        QList<std::optional<QString>> confidences;
        int best;
    };
    // Expected picks: among equal 0.9 values the later one wins (index 2). An absent value loses
    // to "0" (index 1). "high" loses to 0.3 (index 0). "0.25x" is picked over 0.2 and an absent
    // value (index 2). A single reply picks itself.
    const std::nullopt_t none = std::nullopt;
    const Case cases[] = {
        {{QStringLiteral("0.5"), QStringLiteral("0.9"), QStringLiteral("0.9")}, 2},
        {{QStringLiteral("0.9"), QStringLiteral("0.5")}, 0},
        {{none, QStringLiteral("0")}, 1},
        {{QStringLiteral("0.3"), QStringLiteral("high")}, 0},
        {{QStringLiteral("0.2"), none, QStringLiteral("0.25x")}, 2},
        {{QStringLiteral("1")}, 0},
    };
    for (const Case& c : cases) {
        KXReplies replies;
        for (int i = 0; i < c.confidences.size(); ++i)
            replies << kxReply(QStringLiteral("t%1").arg(i), c.confidences.at(i));
        // Compared by pointer, so the exact reply object has to be returned, not an equal copy.
        EXPECT_EQ(RQDictationAssembly::bestReply(replies), replies.at(c.best)) << c.best;
    }
    // An empty list gives a null pointer rather than failing.
    EXPECT_EQ(RQDictationAssembly::bestReply({}), nullptr);
}

TEST_F(DictationAssemblyTest, KxFinalTranscriptFollowsTheBlankRuleAndIsInserted)
{
    struct Case
    {
        std::optional<const char*> language;
        std::optional<QString> transcript;
        QString inserted; // empty: nothing
        bool failure;
    };
    const std::nullopt_t none = std::nullopt;
    // Language 3 adds one blank to a single word but not to spaced text. Languages 18, 2 and 19
    // add nothing. No language, or 0, adds the blank, so "" becomes " ". An absent transcript
    // inserts nothing and shows the failure window.
    const Case cases[] = {
        {"3", QStringLiteral("hello"), QStringLiteral("hello "), false},
        {"3", QStringLiteral("hello world"), QStringLiteral("hello world"), false},
        {"18", QStringLiteral("你好"), QStringLiteral("你好"), false},
        {"2", QStringLiteral("word"), QStringLiteral("word"), false},
        {"19", QStringLiteral("word"), QStringLiteral("word"), false},
        {"0", QStringLiteral(""), QStringLiteral(" "), false},
        {none, QStringLiteral("x"), QStringLiteral("x "), false},
        {"0", none, QString(), true},
    };
    for (const Case& c : cases) {
        SetUp();
        // The clipboard and keys belong to the platform, which SetUp does not replace, so they are
        // cleared for each case.
        clipboard().written.clear();
        keys().posted.clear();
        if (c.language)
            UserDefaults::standardUserDefaults().setObject(QString::fromLatin1(*c.language),
                                                           QStringLiteral("dictationValue"));
        coordinator->showAudioRecorderViewWithTitle(QStringLiteral("recording"));
        coordinator->AnalysisFlag = 1;
        // The first reply is a low-confidence partial; the case's transcript is in the second
        // reply, which is marked completed and has the higher confidence.
        coordinator->kx_dictationCallback(
            1, QVariant::fromValue(KXReplies{kxReply(QStringLiteral("partial"), QStringLiteral("0.1")),
                                             kxReply(c.transcript, QStringLiteral("0.8"), true)}));
        // Handling the completed reply closes the recording window and resets AnalysisFlag right
        // away, before any queued work runs.
        EXPECT_EQ(coordinator->vexoRecordingWindowController(), nullptr);
        EXPECT_EQ(coordinator->AnalysisFlag, 0);
        settle();
        const std::string name = c.transcript.value_or(QStringLiteral("(absent)")).toStdString();
        EXPECT_EQ(clipboard().written, c.inserted.isEmpty() ? QStringList() : QStringList{c.inserted})
            << name;
        EXPECT_EQ(keys().posted.size(), c.inserted.isEmpty() ? 0 : 1) << name;
        EXPECT_EQ(failureTitle().isEmpty(), !c.failure) << name;
        if (!c.inserted.isEmpty()) {
            EXPECT_EQ(dictationWindowText(), c.inserted) << name;
        }
        // The log has the transcript as it came, before the blank rule.
        EXPECT_TRUE(RQVexoLogManager::getLog().value_or(QString()).contains(
            QStringLiteral("KX语音听写最终结果--") + c.transcript.value_or(QStringLiteral("(null)"))))
            << name;
    }
}

TEST_F(DictationAssemblyTest, KxPartialRepliesAndFailures)
{
    coordinator->kx_dictationCallback(
        1, QVariant::fromValue(kxReply(QStringLiteral("hel"), QStringLiteral("0.1"))));
    settle();
    EXPECT_EQ(dictationWindowText(), QStringLiteral("hel"));
    EXPECT_FALSE(coordinator->vexoDictationResultWindowController()->hasCloseTimer());
    EXPECT_TRUE(clipboard().written.isEmpty());

    // Voice translation shows no empty partial text.
    coordinator->closeAllAlter();
    coordinator->listenortrans = 1;
    coordinator->kx_dictationCallback(1, QVariant::fromValue(kxReply(QString(), QStringLiteral("0.1"))));
    settle();
    EXPECT_EQ(coordinator->vexoTranslationWindowController(), nullptr);

    coordinator->showAudioRecorderViewWithTitle(QStringLiteral("recording"));
    coordinator->AnalysisFlag = 1;
    // An error with 0 ends the run at once: the flag is reset and the recording window is closed.
    // listenortrans is still 1, so the translation failure title is expected.
    coordinator->kx_dictationCallback(
        0, QVariant::fromValue(RQError(RQError::Domain::Transport, 1, QStringLiteral("x"))));
    EXPECT_EQ(coordinator->AnalysisFlag, 0);
    EXPECT_EQ(coordinator->vexoRecordingWindowController(), nullptr);
    settle();
    EXPECT_EQ(failureTitle(), title("recording_translation_TitleString"));
    EXPECT_TRUE(clipboard().written.isEmpty());
}

TEST_F(DictationAssemblyTest, KxVoiceTranslationInsertsTheRecognisedTextFirst)
{
    // Language 3 makes the single word "hello" gain a trailing blank, which the origin text and
    // the first paste both show.
    UserDefaults::standardUserDefaults().setObject(QStringLiteral("3"), QStringLiteral("dictationValue"));
    coordinator->listenortrans = 1;
    coordinator->kx_dictationCallback(
        1, QVariant::fromValue(KXReplies{kxReply(QStringLiteral("hello"), QStringLiteral("0.9"), true)}));
    settle();
    ASSERT_NE(coordinator->vexoTranslationWindowController(), nullptr);
    EXPECT_EQ(coordinator->vexoTranslationWindowController()->originTextTF()->text(),
              QStringLiteral("hello "));
    ASSERT_FALSE(clipboard().written.isEmpty());
    EXPECT_EQ(clipboard().written.first(), QStringLiteral("hello "));
}

TEST_F(DictationAssemblyTest, KxFinishRemovesTheRecordingAndAnEmptyOneClosesTheRecordingWindow)
{
    const QString path = coordinator->getPath();
    writeFile(QStringLiteral("vexo_mouse.pcm"), QByteArray());
    coordinator->showAudioRecorderViewWithTitle(QStringLiteral("recording"));
    // With an empty recording, KX closes the recording window and still removes the file, unlike
    // the iFlytek path, which keeps it.
    coordinator->kx_dictationWithAudioPath(path);
    EXPECT_EQ(coordinator->vexoRecordingWindowController(), nullptr);
    EXPECT_FALSE(exists(QStringLiteral("vexo_mouse.pcm")));

    // A one-byte recording counts as non-empty, so it is sent and the recording window stays open.
    writeFile(QStringLiteral("vexo_mouse.pcm"), QByteArray(1, '\x01'));
    coordinator->showAudioRecorderViewWithTitle(QStringLiteral("recording"));
    coordinator->kx_dictationWithAudioPath(path);
    // A recording is sent: its window waits for the result.
    EXPECT_NE(coordinator->vexoRecordingWindowController(), nullptr);
    EXPECT_FALSE(exists(QStringLiteral("vexo_mouse.pcm")));
    // No KX connection was opened for it (the run began on the other service): the run
    // fails instead of crashing or waiting.
    EXPECT_TRUE(waitUntil([this] { return !failureTitle().isEmpty(); }, 15000));
    EXPECT_EQ(failureTitle(), title("recording_dictation_TitleString"));
    EXPECT_EQ(coordinator->vexoRecordingWindowController(), nullptr);
}

TEST_F(DictationAssemblyTest, RemovingRecordingsSparesTheRecordingUnderWay)
{
    auto& backend = static_cast<FakeAudioRecorderBackend&>(*platform->audioRecorder);
    // The fake backend is given a device name before recording starts, so recorderWithPath can
    // begin recording.
    backend.deviceName = QStringLiteral("Microphone");
    writeFile(QStringLiteral("a.pcm"));
    coordinator->recorderWithPath(coordinator->getPath());
    ASSERT_NE(coordinator->audioRecorder(), nullptr);
    ASSERT_TRUE(coordinator->audioRecorder()->isRecording());
    // While recording is under way, deleteAudio removes other .pcm files but keeps vexo_mouse.pcm;
    // after stop() it removes that file too.
    coordinator->deleteAudio();
    EXPECT_FALSE(exists(QStringLiteral("a.pcm")));
    EXPECT_TRUE(exists(QStringLiteral("vexo_mouse.pcm")));
    coordinator->audioRecorder()->stop();
    coordinator->deleteAudio();
    EXPECT_FALSE(exists(QStringLiteral("vexo_mouse.pcm")));
}

TEST_F(DictationAssemblyTest, InsertionsKeepTheirOrderAndEmptyTextsInsertNothing)
{
    // Null and empty texts insert nothing; "one" and "two" are pasted in order with one Control+v
    // each, so the clipboard ends holding "two".
    coordinator->sendPostWithTextArray(QString());
    coordinator->sendPostWithTextArray(QStringLiteral(""));
    coordinator->sendPostWithTextArray(QStringLiteral("one"));
    coordinator->sendPostWithTextArray(QStringLiteral("two"));
    settle();
    EXPECT_EQ(clipboard().written, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(clipboard().content, QStringLiteral("two"));
    EXPECT_EQ(keys().posted, (QStringList{QStringLiteral("Control+v"), QStringLiteral("Control+v")}));
    // isEmpty reports true for text that contains a space and false for "ab".
    EXPECT_TRUE(RQVexoMainViewController::isEmpty(QStringLiteral("a b")));
    EXPECT_FALSE(RQVexoMainViewController::isEmpty(QStringLiteral("ab")));
}

TEST_F(DictationAssemblyTest, BlankRuleAppendsOneBlankOnlyWhereWordsAreSpaced)
{
    struct Case
    {
        QString text;
        const char* language;
        QString result;
    };
    // Traces: "hello" with 3 becomes "hello "; " lead" with 0 already has a blank and is
    // unchanged; "" with 0 becomes " "; a null text stays null; zh_cn is not exempt, so "word"
    // gains a blank.
    const Case cases[] = {
        {QStringLiteral("hello"), "3", QStringLiteral("hello ")},
        {QStringLiteral("a b"), "3", QStringLiteral("a b")},
        {QStringLiteral(" lead"), "0", QStringLiteral(" lead")},
        {QStringLiteral(""), "0", QStringLiteral(" ")},
        {QString(), "3", QString()},
        {QStringLiteral("你好"), "18", QStringLiteral("你好")},
        {QStringLiteral("word"), "2", QStringLiteral("word")},
        {QStringLiteral("word"), "19", QStringLiteral("word")},
        {QStringLiteral("word"), "zh_cn", QStringLiteral("word ")},
    };
    for (const Case& c : cases) {
        const QString got = RQDictationAssembly::withBlankRule(c.text, QString::fromLatin1(c.language));
        EXPECT_EQ(got, c.result) << c.text.toStdString() << " / " << c.language;
        // Nullness is checked separately because QString equality treats a null string and an
        // empty one as equal.
        EXPECT_EQ(got.isNull(), c.result.isNull()) << c.text.toStdString();
    }
}
