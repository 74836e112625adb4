// The translation step of a voice-translation run: the request of a recognised text,
// the reply shown in the held translation window and inserted after the blank rule and
// the unescaping, the failures, and the order of insertions on both recognition roads.
#include "app/RQVexoMainViewController.h"

#include "doubles/FakeClipboard.h"
#include "doubles/FakeKeySynthesizer.h"
#include "platform/Platform.h"
#include "platform/foundation/UserDefaults.h"
#include "services/net/RQError.h"
#include "services/net/RQHttpManager.h"
#include "services/speech/iflytek/RQDictationUploadResult.h"
#include "services/speech/kx/RQKXWebSocketSendDataResult.h"
#include "services/support/RQChangeLanguage.h"
#include "services/support/RQVexoLogManager.h"
#include "services/translate/RQKXTranslationBodyParam.h"
#include "services/translate/RQKXTranslationResult.h"
#include "support/KxSpeechStandIn.h"
#include "support/KxTranslationStandIn.h"
#include "support/MainQueueDrain.h"
#include "support/StandInHttpsServer.h"
#include "support/TestServiceSettings.h"
#include "support/VoiceTranslationWindow.h"
#include "ui/controls/RQLineLimitedTextField.h"
#include "ui/windows/RQVexoTranslationWindowController.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using Server = StandInHttpsServer;
using KXReplies = QList<std::shared_ptr<RQKXWebSocketSendDataResult>>;

// The text the translation window shows for every failed translation in these tests.
const QString kFailed = QStringLiteral("翻译失败");

// Decodes a reply object into the translation record the callback receives. msg reads "success"
// only for code 8000, the code these tests treat as success. The EXPECT fails the test if the
// object does not decode.
std::shared_ptr<RQKXTranslationResult> translationReply(qint64 code, const QString& translated)
{
    const QJsonObject reply{
        {QStringLiteral("code"), code},
        {QStringLiteral("msg"), code == 8000 ? QStringLiteral("success") : QStringLiteral("sign error")},
        {QStringLiteral("body"), QJsonObject{{QStringLiteral("translatedText"), translated}}}};
    auto record = JSONRecord::decode<RQKXTranslationResult>(reply);
    EXPECT_TRUE(record);
    return record;
}

// The completed list of a KX recognition with one final transcript.
QVariant kxFinal(const QString& transcript)
{
    // Wrapped as a one-element list, the completed-list form the KX dictation callback takes.
    auto record = KxSpeechStandIn::recognitionRecord(transcript, QStringLiteral("0.9"), true);
    EXPECT_TRUE(record);
    return QVariant::fromValue(KXReplies{record});
}

// The last reply of an iFlytek dictation: one appended segment, the last of the run.
QVariant iflytekFinal(const QString& text)
{
    // The text is spliced into the w field without JSON escaping, so callers pass text with no
    // quotes or backslashes.
    const QByteArray json = QStringLiteral(R"({"code":0,"message":"success","sid":"iat000e1f2a@dx18","data":{
        "status":2,"result":{"sn":1,"ls":true,"bg":0,"ed":0,"pgs":"apd",
        "ws":[{"bg":0,"cw":[{"w":"%1","sc":0}]}]}}})")
                                .arg(text)
                                .toUtf8();
    // A failed decode fails the test at once, before the callback is handed an empty record.
    auto record = JSONRecord::decode<RQDictationUploadResult>(QJsonDocument::fromJson(json).object());
    EXPECT_TRUE(record);
    return QVariant::fromValue(record);
}

class VoiceTranslationTest : public ::testing::Test
{
protected:
    // The preferred languages ja-JP and en-US produce the Accept-Language header that
    // expectTranslation requires. Both language keys are removed so each test sets only what it
    // needs. The controller is built last, after the settings and defaults it reads.
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        TestServiceSettings::write({{QStringLiteral("kx/translate_host"), server.hostSetting()}});
        UserDefaults::setSystemPreferredLanguages(QStringList{"ja-JP", "en-US"});
        UserDefaults& d = UserDefaults::standardUserDefaults();
        d.removeObjectForKey(QStringLiteral("dictationValue"));
        d.removeObjectForKey(QStringLiteral("translationTargetValue"));
        controller = std::make_unique<RQVexoMainViewController>(*platform);
    }
    // The controller goes before the preferred languages are restored. A pendingExchanges count of
    // zero means every scripted exchange was used.
    void TearDown() override
    {
        controller.reset();
        UserDefaults::setSystemPreferredLanguages(std::nullopt);
        EXPECT_TRUE(server.violations().isEmpty()) << server.violations().join("\n").toStdString();
        EXPECT_EQ(server.pendingExchanges(), 0);
    }

    // A null argument removes the key rather than storing an empty text, so the "absent" cases
    // really lack it.
    static void setLanguages(const char* dictation, const char* target)
    {
        UserDefaults& d = UserDefaults::standardUserDefaults();
        if (dictation)
            d.setObject(QString::fromUtf8(dictation), QStringLiteral("dictationValue"));
        else
            d.removeObjectForKey(QStringLiteral("dictationValue"));
        if (target)
            d.setObject(QString::fromUtf8(target), QStringLiteral("translationTargetValue"));
        else
            d.removeObjectForKey(QStringLiteral("translationTargetValue"));
    }

    // `repeated`: the same answer to every request, for a connection that breaks off
    // (the HTTP client sends the request again once).
    void expectTranslation(const QString& content, qint64 source, qint64 target, const Server::Reply& reply,
                           bool repeated = false)
    {
        Server::Expectation e =
            KxTranslationStandIn::expectation(QString::fromLatin1(TestServiceSettings::kxAppKey),
                                              QString::fromLatin1(TestServiceSettings::kxSecret), content,
                                              source, target, QStringLiteral("iOS"));
        // Both headers must be present as well: the client's user agent, and the language list
        // from SetUp with q=1 and q=0.9 weights.
        e.headers += {{"User-Agent", RQHttpManager::userAgent().toUtf8()},
                      {"Accept-Language", "ja-JP;q=1, en-US;q=0.9"}};
        if (repeated)
            server.expectRepeatedly(e, reply);
        else
            server.expect(e, reply);
    }

    // The translation window of a run, as the recognised text opens it.
    void openWindow(const QString& text) { VoiceTranslationWindow::open(*controller, text); }
    QString shownTranslation() const { return VoiceTranslationWindow::translation(*controller); }
    // False while no translation window is held as well as while its translation field is empty.
    bool translationArrived() const
    {
        RQVexoTranslationWindowController* window = controller->vexoTranslationWindowController();
        return window && !window->translationTextTF()->text().isEmpty();
    }
    QString shownOrigin() const { return VoiceTranslationWindow::origin(*controller); }

    // The target application takes what is on the clipboard, letting the next insertion go.
    void targetFetches()
    {
        // Frees the clipboard, then drains the main queue so the insertion that was waiting for it
        // can start.
        clipboard().fetch();
        settle();
    }
    // Lets the work queued on the main queue run, and the insertions it started.
    void settle() { ASSERT_TRUE(drainMainQueue(*platform->mainQueue)); }
    // Waits until exactly these texts have been put on the clipboard.
    bool insertedAre(const QStringList& texts)
    {
        // Waits up to 15 s for at least as many writes as expected, then compares them exactly, so
        // an extra write or a wrong order fails.
        return waitUntil([&] { return clipboard().written.size() >= texts.size(); }, 15000) &&
               clipboard().written == texts;
    }
    void forgetInsertions()
    {
        // Clears both the clipboard writes and the posted keys, so each case compares only its own
        // insertions.
        clipboard().written.clear();
        keys().posted.clear();
    }

    // The casts rely on Platform::createFake having installed these fakes.
    FakeClipboard& clipboard() { return static_cast<FakeClipboard&>(*platform->clipboard); }
    FakeKeySynthesizer& keys() { return static_cast<FakeKeySynthesizer&>(*platform->keySynthesizer); }

    Server server;
    // Built when the fixture is constructed, before SetUp, and declared before the controller so
    // it outlives it.
    std::unique_ptr<Platform> platform = Platform::createFake();
    std::unique_ptr<RQVexoMainViewController> controller;
};

} // namespace

TEST_F(VoiceTranslationTest, RequestCarriesTheSpeechAndTargetLanguageIds)
{
    struct Case
    {
        const char* dictation; // null: absent
        const char* target;
        qint64 source;
        qint64 targetTid;
    };
    // Named dictation languages map to fixed ids (en_us 3; zh_cn, cantonese and shanghainese 0),
    // and the mapping is case-sensitive: "EN_US" falls back to 0. Numeric texts are used as ids,
    // and only their leading digits count ("27abc" gives 27, "19x" gives 19). Absent keys give 0
    // for both.
    const Case cases[] = {
        {"en_us", "0", 3, 0},     {"zh_cn", "3", 0, 3},
        {"cantonese", "3", 0, 3}, {"shanghainese", "18", 0, 18},
        {"EN_US", "3", 0, 3},     {"3", "0", 3, 0},
        {"18", "2", 18, 2},       {"64", "27", 64, 27},
        {"27abc", "19x", 27, 19}, {nullptr, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        setLanguages(c.dictation, c.target);
        const RQKXTranslationParam param =
            RQVexoMainViewController::kxTranslationParam(QStringLiteral("hello "));
        ASSERT_TRUE(param.body);
        EXPECT_EQ(param.body->sourceTid, c.source) << (c.dictation ? c.dictation : "(absent)");
        EXPECT_EQ(param.body->targetTid, c.targetTid) << (c.target ? c.target : "(absent)");
        EXPECT_EQ(param.body->content, QStringLiteral("hello "));
        // The platform fields are fixed and do not depend on the settings.
        EXPECT_EQ(param.sys, QStringLiteral("iOS"));
        EXPECT_EQ(param.sysVer, QStringLiteral("1.0.0"));
        EXPECT_EQ(param.ver, QStringLiteral("1.0"));
    }
}

TEST_F(VoiceTranslationTest, UnescapingReplacesTheFourEntitiesInItsFixedOrder)
{
    const QPair<QString, QString> cases[] = {
        {QStringLiteral("&quot;Hi&quot;"), QStringLiteral("\"Hi\"")},
        {QStringLiteral("&lt;b&gt;bold&lt;/b&gt;"), QStringLiteral("<b>bold</b>")},
        {QStringLiteral("Tom &amp; Jerry &amp; Co"), QStringLiteral("Tom & Jerry & Co")},
        // "&lt;" and "&quot;" run before "&amp;", "&gt;" after it.
        {QStringLiteral("&amp;lt;"), QStringLiteral("&lt;")},
        {QStringLiteral("&amp;quot;"), QStringLiteral("&quot;")},
        {QStringLiteral("&amp;gt;"), QStringLiteral(">")},
        {QStringLiteral("a & b; &apos;c&apos; &LT;"), QStringLiteral("a & b; &apos;c&apos; &LT;")},
        {QString(), QString()},
    };
    // Traced: "&amp;lt;" goes through the "&lt;" step unchanged, then "&amp;" yields "&lt;", which
    // is never looked at again. "&amp;gt;" yields "&gt;" first, which the later "&gt;" step turns
    // into ">". Other entities and upper-case forms are left alone, and a null text stays null.
    for (const auto& [in, out] : cases)
        EXPECT_EQ(RQVexoMainViewController::unescapeTranslation(in), out) << in.toStdString();
}

TEST_F(VoiceTranslationTest, ReplyIsShownAsReceivedAndInsertedAfterBlankRuleAndUnescaping)
{
    struct Case
    {
        const char* target; // "translationTargetValue"; null: absent
        int code;           // of the translation client
        qint64 replyCode;
        QString translated;
        QString shown;
        QString inserted; // null: nothing
    };
    // The window shows the reply exactly as received, and only the inserted text is unescaped. A
    // blank is appended for targets 3 and 0 and for an absent target, and only when the
    // translation holds no blank ("hello" becomes "hello ", "good morning" stays as it is).
    // Targets 18, 2 and 19 never get one. A code other than 8000, or a client error, shows the
    // failure text and inserts nothing.
    const Case cases[] = {
        {"3", 0, 8000, QStringLiteral("hello"), QStringLiteral("hello"), QStringLiteral("hello ")},
        {"0", 0, 8000, QStringLiteral("你好"), QStringLiteral("你好"), QStringLiteral("你好 ")},
        {nullptr, 0, 8000, QStringLiteral("hello"), QStringLiteral("hello"), QStringLiteral("hello ")},
        {"18", 0, 8000, QStringLiteral("こんにちは"), QStringLiteral("こんにちは"),
         QStringLiteral("こんにちは")},
        {"2", 0, 8000, QStringLiteral("你好"), QStringLiteral("你好"), QStringLiteral("你好")},
        {"19", 0, 8000, QStringLiteral("안녕"), QStringLiteral("안녕"), QStringLiteral("안녕")},
        {"3", 0, 8000, QStringLiteral("good morning"), QStringLiteral("good morning"),
         QStringLiteral("good morning")},
        {"3", 0, 8000, QStringLiteral("Tom&amp;Jerry"), QStringLiteral("Tom&amp;Jerry"),
         QStringLiteral("Tom&Jerry ")},
        {"18", 0, 8000, QStringLiteral("&amp;lt;tag&gt;"), QStringLiteral("&amp;lt;tag&gt;"),
         QStringLiteral("&lt;tag>")},
        {"3", 0, 8000, QStringLiteral("&quot;a b&quot;"), QStringLiteral("&quot;a b&quot;"),
         QStringLiteral("\"a b\"")},
        {"3", 0, 7001, QStringLiteral("hello"), kFailed, QString()},
        {"3", 0, 0, QStringLiteral("hello"), kFailed, QString()},
        {"3", 1, 0, QString(), kFailed, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.translated.toStdString() + " / " + (c.target ? c.target : "(absent)") + " / " +
                     std::to_string(c.replyCode));
        // The dictation language stays zh_cn; only the target varies.
        setLanguages("zh_cn", c.target);
        openWindow(QStringLiteral("源文"));
        // Clears what earlier steps wrote, so only this reply's insertions are compared.
        forgetInsertions();
        // Client code 0 carries a decoded reply; any other code carries a transport error.
        const QVariant object = c.code == 0
                                    ? QVariant::fromValue(translationReply(c.replyCode, c.translated))
                                    : QVariant::fromValue(RQError(RQError::Domain::Transport, 99,
                                                                  QStringLiteral("Connection refused")));
        controller->kx_translationCallback(QStringLiteral("源文"), c.code, object);
        // The window and the insertion follow from the main queue.
        EXPECT_EQ(shownTranslation(), QString());
        EXPECT_TRUE(clipboard().written.isEmpty());
        // Runs the queued work that updates the window and starts the insertion.
        settle();
        EXPECT_EQ(shownOrigin(), QStringLiteral("源文"));
        EXPECT_EQ(shownTranslation(), c.shown);
        if (c.inserted.isNull()) {
            EXPECT_TRUE(clipboard().written.isEmpty());
            EXPECT_TRUE(keys().posted.isEmpty());
        } else {
            EXPECT_TRUE(insertedAre(QStringList{c.inserted})) << clipboard().written.join('|').toStdString();
            EXPECT_EQ(clipboard().content, c.inserted);
            // Each insertion is one clipboard write followed by one Control+v keystroke.
            EXPECT_EQ(keys().posted, QStringList{QStringLiteral("Control+v")});
        }
        // Only replies the client delivered are logged. The log ends with its prefix and the raw
        // translated text, before any unescaping.
        if (c.code == 0) {
            const std::optional<QString> log = RQVexoLogManager::getLog();
            ASSERT_TRUE(log.has_value());
            EXPECT_TRUE(log->endsWith(QStringLiteral("KX文本翻译最终结果--") + c.translated));
        }
        // Lets the target take the clipboard, so nothing is left waiting, and closes the windows
        // before the next case.
        targetFetches();
        controller->closeAllAlter();
    }
}

// A translation that cannot be sent for want of its settings: the window says which, in
// which file, whole (it grows, its lower-left corner staying put); nothing is inserted
// and nothing reaches the service.
TEST_F(VoiceTranslationTest, MissingSettingsAreNamedWholeInTheWindow)
{
    // The message is checked in Japanese; English is restored at the end of the test.
    RQChangeLanguage::setUserLanguage(QStringLiteral("ja"));
    // Settings without translate_host; the returned file path is the one the message names.
    const QString path = TestServiceSettings::write({});
    setLanguages("zh_cn", "3");
    openWindow(QStringLiteral("源文"));
    forgetInsertions();
    RQVexoTranslationWindowController* window = controller->vexoTranslationWindowController();
    ASSERT_NE(window, nullptr);
    // The origin and height before the message, so the test can check that the window grows and
    // stays anchored.
    const QPoint origin = window->frameOrigin();
    const int height = window->height();
    controller->kx_audioTranslationWithText(QStringLiteral("源文"));
    // The answer comes through the main queue, so each poll drains the queue before it looks.
    ASSERT_TRUE(waitUntil([&] {
        drainMainQueue(*platform->mainQueue);
        return translationArrived();
    }));
    EXPECT_EQ(shownOrigin(), QStringLiteral("源文"));
    EXPECT_EQ(shownTranslation(), QStringLiteral("サービスが設定されていません。%1 に [kx] translate_host "
                                                 "を追加してから、もう一度お試しください。")
                                      .arg(path));
    RQLineLimitedTextField* field = window->translationTextTF();
    // A maximum of zero or less is taken as no bound; otherwise the wrapped text must fit within
    // it.
    const int lines = RQLineLimitedTextField::lineCount(field->text(), field->font(), field->width());
    EXPECT_TRUE(field->maximumNumberOfLines() <= 0 || lines <= field->maximumNumberOfLines()) << lines;
    // The field must be at least as tall as the layout of its whole text, so no line is cut off.
    EXPECT_GE(field->height(),
              RQLineLimitedTextField::layoutHeight(field->text(), field->font(), field->width()));
    EXPECT_GE(window->height(), height);
    EXPECT_EQ(window->frameOrigin(), origin);
    settle();
    EXPECT_TRUE(clipboard().written.isEmpty());
    // No connection at all: the missing setting stops the request before it is sent.
    EXPECT_EQ(server.connections(), 0);
    RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
}

TEST_F(VoiceTranslationTest, ReplyUpdatesTheWindowHeldWhenItArrives)
{
    setLanguages("3", "18");
    // The windows were closed by a key press: the translation is inserted all the same.
    openWindow(QStringLiteral("first"));
    // Every window is closed before the reply arrives.
    controller->closeAllAlter();
    controller->kx_translationCallback(QStringLiteral("first"), 0,
                                       QVariant::fromValue(translationReply(8000, QStringLiteral("一"))));
    settle();
    // No window is held after the close, yet the translation is still inserted.
    EXPECT_EQ(controller->vexoTranslationWindowController(), nullptr);
    EXPECT_TRUE(insertedAre(QStringList{QStringLiteral("一")}));
    targetFetches();

    // A newer run's window is the one that shows a late reply.
    openWindow(QStringLiteral("second"));
    // A failure for the earlier text arrives after a newer run opened its window: that window
    // takes the earlier origin and the failure text, and nothing more is inserted.
    controller->kx_translationCallback(
        QStringLiteral("first"), 1, QVariant::fromValue(RQError(RQError::Domain::Transport, 5, "timed out")));
    settle();
    EXPECT_EQ(shownOrigin(), QStringLiteral("first"));
    EXPECT_EQ(shownTranslation(), kFailed);
    EXPECT_EQ(clipboard().written, QStringList{QStringLiteral("一")});
}

TEST_F(VoiceTranslationTest, KxRoadInsertsTheRecognisedTextThenTheTranslation)
{
    struct Case
    {
        const char* what;
        Server::Reply reply;
        QString shown;
        QStringList inserted;
    };
    const QString hello = QStringLiteral("hello ");
    // In every case the recognised "hello" is inserted first with a blank appended. The
    // translation follows only on success; every failure leaves just the recognised text.
    const Case cases[] = {
        {"translated",
         {Server::Action::Answer, 200, "application/json",
          R"({"body":{"translatedText":"こんにちは"},"code":8000,"msg":"success"})"},
         QStringLiteral("こんにちは"),
         {hello, QStringLiteral("こんにちは")}},
        {"refused by its code",
         {Server::Action::Answer, 200, "application/json",
          R"({"body":{"translatedText":""},"code":7003,"msg":"sign error"})"},
         kFailed,
         {hello}},
        {"undecodable reply",
         {Server::Action::Answer, 200, "application/json", R"({"code":8000,"msg":"success"})"},
         kFailed,
         {hello}},
        {"server error", {Server::Action::Answer, 502, "application/json", "{}"}, kFailed, {hello}},
        {"garbage", {Server::Action::Garbage}, kFailed, {hello}},
        {"closed", {Server::Action::Close}, kFailed, {hello}},
        {"stalled", {Server::Action::Stall}, kFailed, {hello}},
    };
    setLanguages("3", "18");
    // The translation waits until the target has taken the recognised text.
    platform->textInserter->setFetchTimeout(60000);
    // Shrinks the client's timeouts so the stalled case fails quickly; the normal scale is
    // restored after the loop.
    RQHttpManager::setTimeoutScaleForTesting(0.02);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        controller->closeAllAlter();
        forgetInsertions();
        // Garbage and a closed connection make the client send the request once more, so those
        // replies must be able to answer twice.
        const bool breaksOff =
            c.reply.action == Server::Action::Garbage || c.reply.action == Server::Action::Close;
        expectTranslation(hello, 3, 18, c.reply, breaksOff);
        controller->listenortrans = 1;
        controller->kx_dictationCallback(1, kxFinal(QStringLiteral("hello")));
        // The translation is requested and shown while the recognised text is still waiting to be
        // taken.
        EXPECT_TRUE(waitUntil([&] { return translationArrived(); }, 15000));
        settle();
        EXPECT_EQ(shownOrigin(), hello);
        EXPECT_EQ(shownTranslation(), c.shown);
        EXPECT_TRUE(insertedAre(QStringList{hello}));
        // Only after the target has taken the recognised text does the translation's insertion
        // follow.
        targetFetches();
        EXPECT_TRUE(insertedAre(c.inserted)) << clipboard().written.join('|').toStdString();
        // One paste keystroke for each insertion.
        EXPECT_EQ(keys().posted.size(), c.inserted.size());
        targetFetches();
        // Drops this case's expectations so the next case scripts its own.
        server.clearScript();
    }
    RQHttpManager::setTimeoutScaleForTesting(1.0);
}

TEST_F(VoiceTranslationTest, IflytekRoadInsertsOnlyTheTranslation)
{
    setLanguages("zh_cn", "3");
    expectTranslation(QStringLiteral("今天天气"), 0, 3,
                      {Server::Action::Answer,
                       200,
                       "application/json",
                       R"({"body":{"translatedText":"Nice weather"},"code":8000,"msg":"success"})",
                       {},
                       1000});
    controller->listenortrans = 1;
    controller->dictationCallback(1, iflytekFinal(QStringLiteral("今天天气")));
    // The recognised text shows at once, with no translation yet, and nothing is inserted.
    settle();
    EXPECT_EQ(shownOrigin(), QStringLiteral("今天天气"));
    EXPECT_EQ(shownTranslation(), QString());
    EXPECT_TRUE(clipboard().written.isEmpty());
    // Exactly one translation request.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }, 15000));
    EXPECT_TRUE(waitUntil([&] { return translationArrived(); }, 15000));
    EXPECT_EQ(shownTranslation(), QStringLiteral("Nice weather"));
    // Only the translation is inserted; it already holds a blank, so none is appended.
    EXPECT_TRUE(insertedAre(QStringList{QStringLiteral("Nice weather")}));
    EXPECT_EQ(keys().posted, QStringList{QStringLiteral("Control+v")});
}
