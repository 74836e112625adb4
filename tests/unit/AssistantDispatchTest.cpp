// The assistant's dispatch of an answer: the AIUI road (recognised text and intents) and
// the KX road (a transcript only) turned into a user action, an application, a web
// search, a video address or an answer window.
#include "app/RQVexoMainViewController.h"

#include "doubles/FakeMainQueue.h"
#include "doubles/FakeWorkspace.h"
#include "platform/Platform.h"
#include "platform/foundation/UserDefaults.h"
#include "services/assistant/RQAIUIDataItransModel.h"
#include "services/assistant/RQAIUIDataModel.h"
#include "services/net/RQError.h"
#include "services/speech/kx/RQKXWebSocketSendDataResult.h"
#include "services/support/RQChangeLanguage.h"
#include "services/support/RQVexoLogManager.h"
#include "settings/actions/RQActionStore.h"
#include "support/AiuiStandIn.h"
#include "support/KxSpeechStandIn.h"
#include "support/MainQueueDrain.h"
#include "support/StandInHttpsServer.h"
#include "support/TestServiceSettings.h"
#include "ui/controls/RQLineLimitedTextField.h"
#include "ui/windows/RQVexoAssistantSingleWindowController.h"
#include "ui/windows/RQVexoAssistantWindowController.h"
#include "ui/windows/RQVexoRecordFailedWindowController.h"
#include "ui/windows/RQVexoRecordingWindowController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

#include <gtest/gtest.h>

#include <functional>

namespace {

using KXReply = std::shared_ptr<RQKXWebSocketSendDataResult>;
using KXReplies = QList<KXReply>;

// Workspace requests are recorded as a verb and its argument. A search is this prefix plus the
// percent-escaped query; an empty query leaves the prefix bare, as the opening-word and null-text
// cases expect.
const QString kSearch = QStringLiteral("openURL https://google.test/search?q=");

// An AIUI reply item with a recognised text, as the assistant client decodes it.
QVariant iatItem(const QString& text)
{
    // The "iat" sub marks the recognised-text item. result_id is a number here, while the HTTPS
    // reply further down sends it as a string, and both decode.
    const QJsonObject item{{QStringLiteral("sub"), QStringLiteral("iat")},
                           {QStringLiteral("text"), text},
                           {QStringLiteral("auth_id"), QStringLiteral("2049a1b2fdedae553bd03ce6f4820ac4")},
                           {QStringLiteral("result_id"), 1}};
    // A failed decode is reported with the text that caused it, and the possibly null record is
    // still wrapped and returned, so the case continues and fails on its own expectations.
    auto record = JSONRecord::decode<RQAIUIDataModel>(item);
    EXPECT_TRUE(record) << text.toStdString();
    return QVariant::fromValue(record);
}

// An "nlp" item; `intent` is the JSON text of its intent, or null for an item without one.
QVariant nlpItem(const char* intent, const QString& text = QString())
{
    QJsonObject item{{QStringLiteral("sub"), QStringLiteral("nlp")},
                     {QStringLiteral("auth_id"), QStringLiteral("2049a1b2fdedae553bd03ce6f4820ac4")},
                     {QStringLiteral("result_id"), 2}};
    // A null text leaves the "text" member out, which is different from an empty text. The
    // ordering test uses an nlp item's text to show it is never taken as the recognised text.
    if (!text.isNull())
        item.insert(QStringLiteral("text"), text);
    if (intent) {
        // The intent is given as JSON text so cases can write it inline. Anything that is not an
        // object fails the expectation and is not inserted.
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray(intent));
        EXPECT_TRUE(document.isObject()) << intent;
        item.insert(QStringLiteral("intent"), document.object());
    }
    // An nlp item decodes to a different model type than an iat item. The dispatcher is fed both
    // kinds in one list.
    auto record = JSONRecord::decode<RQAIUIDataItransModel>(item);
    EXPECT_TRUE(record) << (intent ? intent : "(no intent)");
    return QVariant::fromValue(record);
}

// The recognised text always comes first, followed by at most one nlp item. A null intent gives a
// reply with text only.
QVariantList reply(const QString& said, const char* intent)
{
    QVariantList items{iatItem(said)};
    if (intent)
        items << nlpItem(intent);
    return items;
}

// A KX recognition reply decoded from its frame; a null transcript leaves the member out.
KXReply kxReply(const QString& transcript, const QString& confidence, bool completed)
{
    // The record is built from a recognition frame, so a null transcript stays absent rather than
    // becoming empty.
    auto record = KxSpeechStandIn::recognitionRecord(transcript, confidence, completed);
    EXPECT_TRUE(record);
    return record;
}

// The completed list of a recognition: (transcript, confidence) in the order received.
QVariant kxList(const QList<QPair<QString, QString>>& replies)
{
    // Only the last reply is marked completed (i + 1 == size), as in a finished recognition. An
    // empty input gives an empty list in which nothing is completed.
    KXReplies list;
    for (qsizetype i = 0; i < replies.size(); ++i)
        list << kxReply(replies[i].first, replies[i].second, i + 1 == replies.size());
    return QVariant::fromValue(list);
}

// Each test gets a fresh fake platform and a fresh action database holding two actions: "My
// Notes!" (a web address) and "mail" (the application Thunderbird). Each table case calls reset()
// first, so requests, failing launches, the application list and AnalysisFlag never carry over
// from the case before.
class AssistantDispatchTest : public ::testing::Test
{
protected:
    // The setup order matters. The database directory is wiped before the two actions are
    // inserted, and the defaults are written before RQChangeLanguage::initUserLanguage() reads
    // them. The controller is built last, on the already configured platform.
    void SetUp() override
    {
        // Removing the whole directory that holds the action database means only the two actions
        // inserted below exist in every test.
        QDir(QFileInfo(RQActionStore::databasePath()).absolutePath()).removeRecursively();
        // Points web searches at google.test, which is why every expected search request starts
        // with kSearch.
        TestServiceSettings::write({{QStringLiteral("search/google_host"), QStringLiteral("google.test")},
                                    {QStringLiteral("search/baidu_host"), QStringLiteral("baidu.test")}},
                                   false);
        UserDefaults& d = UserDefaults::standardUserDefaults();
        d.setBool(false, QStringLiteral("K_IpLocation"));
        d.removeObjectForKey(QStringLiteral("K_searchEngineString"));
        // "dictationValue" is the speech language; the video test overrides it per case to choose
        // how an answer address is escaped.
        d.setObject(QStringLiteral("zh_cn"), QStringLiteral("dictationValue"));
        d.setObject(QStringLiteral("zh-Hans"), QStringLiteral("LocalLanguageKey"));
        RQChangeLanguage::initUserLanguage();
        // Matching goes by a normal form of the name. The cases expect "my notes。" and the
        // full-width "ＭＡＩＬ" to reach these actions, and "Hello, World!" to become "helloworld".
        ASSERT_TRUE(
            RQActionStore::insertAction(RQActionModel(QStringLiteral("My Notes!"), RQActionTypeWebAddress,
                                                      QStringLiteral("https://notes.example.com/"))));
        ASSERT_TRUE(RQActionStore::insertAction(
            RQActionModel(QStringLiteral("mail"), RQActionTypeApplication, QStringLiteral("Thunderbird"))));
        // The controller keeps a reference to *platform. Because controller is declared after
        // platform, it is destroyed first.
        controller = std::make_unique<RQVexoMainViewController>(*platform);
        // As reloaded at the key press; an action without a name is among them.
        controller->actionArray = {QStringLiteral("My Notes!"), QStringLiteral("mail"), QString()};
    }
    // The controller is released before the database directory is removed, so nothing it owns
    // outlives the files.
    void TearDown() override
    {
        controller.reset();
        QDir(QFileInfo(RQActionStore::databasePath()).absolutePath()).removeRecursively();
    }

    // A fresh start for the next case of a table.
    void reset(const QStringList& apps = {}, const QStringList& failing = {})
    {
        // Closing the windows queues work on the main queue. Draining before clearing the requests
        // keeps that work out of the next case's expectations.
        controller->closeAllAlter();
        drain();
        workspace().requests.clear();
        // Any launchApplication request whose name is in this set is recorded but reported as
        // failed by FakeWorkspace.
        workspace().failing = QSet<QString>(failing.begin(), failing.end());
        // nameArray is the application list that spoken text is matched against; the last entry
        // with a matching normal name wins.
        controller->nameArray = apps;
        // Setting the flag to 1 mimics an analysis in progress, so each case can check that the
        // handler sets it back to 0.
        controller->AnalysisFlag = 1;
    }

    // Runs the work queued on the main queue.
    void drain() { ASSERT_TRUE(drainMainQueue(queue())); }

    // The text of the single assistant window; null when none is held.
    QString shownText() const
    {
        // Text is read from the single assistant window only; the conversation window is checked
        // separately by its own two strings.
        RQVexoAssistantSingleWindowController* window = controller->vexoAssistantSingleWindowController();
        if (!window)
            return QString();
        EXPECT_TRUE(window->isVisible());
        const QString text = window->assistantResultTF()->text();
        // A null field text is turned into an empty string, so a null result means only that no
        // window is held. EXPECT_EQ on QString treats null and empty as equal, which is why the
        // callers also compare isNull().
        return text.isNull() ? QStringLiteral("") : text;
    }

    // Platform::createFake() fills workspace and mainQueue with FakeWorkspace and FakeMainQueue,
    // which makes these static casts valid.
    FakeWorkspace& workspace() { return static_cast<FakeWorkspace&>(*platform->workspace); }
    FakeMainQueue& queue() { return static_cast<FakeMainQueue&>(*platform->mainQueue); }

    std::unique_ptr<Platform> platform = Platform::createFake();
    std::unique_ptr<RQVexoMainViewController> controller;
};

} // namespace

// The tests expect this order: a user action first, then an application whose normal name matches,
// then the intent. When nothing matches and there is no intent, the normal form is shown and
// searched.
TEST_F(AssistantDispatchTest, AiuiAnswerOpensActionThenApplicationThenFollowsTheIntent)
{
    struct Case
    {
        const char* what;
        QString said;
        QStringList apps;
        const char* intent; // JSON of the nlp item's intent; null: no nlp item
        QStringList failing;
        QStringList atOnce;       // workspace requests when the handler returns
        QStringList queued;       // further requests made by the queued work
        QString shown;            // the single assistant window; null: none
        QStringList conversation; // the conversation window's two texts; empty: none
    };
    // This intent names text that the app table maps to TextEdit. A case that expects another
    // launch therefore shows that the action or application match won and the intent was not
    // followed.
    const char* appIntent = R"({"rc":0,"service":"app","text":"打开文本编辑"})";
    // Web-address actions open in queued work, while application launches happen before the
    // handler returns. A failed launch makes no search, and a skill with an answer uses the
    // conversation window instead of the single window. For other services, the first parse's
    // first slot is searched if it is non-empty, and the intent text otherwise.
    const Case cases[] = {
        {"an action by its normal name",
         QStringLiteral("打开my notes。"),
         {},
         nullptr,
         {},
         {},
         {QStringLiteral("openURL https://notes.example.com/")},
         QStringLiteral("my notes。"),
         {}},
        {"an action by its name in full-width letters",
         QStringLiteral("打开\uFF2D\uFF21\uFF29\uFF2C"),
         {},
         nullptr,
         {},
         {QStringLiteral("launchApplication Thunderbird")},
         {},
         QStringLiteral("\uFF2D\uFF21\uFF29\uFF2C"),
         {}},
        {"an action goes before an application and the intent",
         QStringLiteral("打开Mail"),
         {QStringLiteral("Mail")},
         appIntent,
         {},
         {QStringLiteral("launchApplication Thunderbird")},
         {},
         QStringLiteral("Mail"),
         {}},
        {"the last application of that normal name goes before the intent",
         QStringLiteral("打开Text Editor"),
         {QStringLiteral("Text Editor"), QStringLiteral("Files"), QStringLiteral("text-editor")},
         appIntent,
         {},
         {QStringLiteral("launchApplication text-editor")},
         {},
         QStringLiteral("Text Editor"),
         {}},
        {"a failed launch shows the window and nothing else",
         QStringLiteral("打开Firefox"),
         {QStringLiteral("Firefox")},
         nullptr,
         {QStringLiteral("launchApplication Firefox")},
         {QStringLiteral("launchApplication Firefox")},
         {},
         QStringLiteral("Firefox"),
         {}},
        {"an app intent launches from its table",
         QStringLiteral("打开计算器"),
         {QStringLiteral("Files")},
         R"({"rc":0,"service":"app","text":"打开计算器"})",
         {},
         {QStringLiteral("launchApplication Calculator")},
         {},
         QStringLiteral("计算器"),
         {}},
        {"the opening word alone: an empty window and an empty search",
         QStringLiteral("打开"),
         {QString()},
         nullptr,
         {},
         {kSearch},
         {},
         QStringLiteral(""),
         {}},
        {"punctuation only matches no empty name",
         QStringLiteral("。"),
         {QString(), QStringLiteral("。")},
         nullptr,
         {},
         {kSearch},
         {},
         QStringLiteral(""),
         {}},
        {"without an intent the normal form is shown and searched",
         QStringLiteral("Hello, World!"),
         {},
         nullptr,
         {},
         {kSearch + QStringLiteral("helloworld")},
         {},
         QStringLiteral("helloworld"),
         {}},
        {"a skill answers in the conversation window",
         QStringLiteral("今天天气怎么样"),
         {},
         R"({"rc":0,"service":"weather","text":"今天天气怎么样","answer":{"text":"北京今天晴，25度"}})",
         {},
         {},
         {},
         QString(),
         {QStringLiteral("今天天气怎么样"), QStringLiteral("北京今天晴，25度")}},
        {"a skill is found as a part of the skill list",
         QStringLiteral("现在几点"),
         {},
         R"({"rc":0,"service":"datetime","text":"现在几点","answer":{"text":"十点"}})",
         {},
         {},
         {},
         QString(),
         {QStringLiteral("现在几点"), QStringLiteral("十点")}},
        {"another service searches the first slot of the first parse",
         QStringLiteral("播放周杰伦的歌"),
         {},
         R"({"rc":0,"service":"musicX","text":"播放周杰伦的歌","semantic":[
             {"slots":[{"name":"artist","value":"周杰伦"},{"name":"song","value":"晴天"}]},
             {"slots":[{"name":"artist","value":"王菲"}]}]})",
         {},
         {kSearch + QStringLiteral("%E5%91%A8%E6%9D%B0%E4%BC%A6")},
         {},
         QStringLiteral("播放周杰伦的歌"),
         {}},
        {"an empty first slot searches the intent text",
         QStringLiteral("放首歌"),
         {},
         R"({"rc":0,"service":"musicX","text":"play some music","semantic":[
             {"slots":[{"name":"artist","value":""},{"name":"song","value":"晴天"}]}]})",
         {},
         {kSearch + QStringLiteral("play%20some%20music")},
         {},
         QStringLiteral("放首歌"),
         {}},
        {"a parse without slots searches the intent text",
         QStringLiteral("新闻"),
         {},
         R"({"rc":0,"service":"news","text":"news today","semantic":[{}]})",
         {},
         {kSearch + QStringLiteral("news%20today")},
         {},
         QStringLiteral("新闻"),
         {}},
        {"an empty service is no skill",
         QStringLiteral("随便"),
         {},
         R"({"rc":0,"service":"","text":"anything"})",
         {},
         {kSearch + QStringLiteral("anything")},
         {},
         QStringLiteral("随便"),
         {}},
    };
    // SCOPED_TRACE tags every failure with the case description, because all cases share one test
    // body.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset(c.apps, c.failing);
        // Code 0 is the success road, and the items go through the callback as one QVariantList.
        controller->aiuiCallback(0, QVariant(reply(c.said, c.intent)));
        // Only synchronous requests are expected here; openURL for a web-address action comes
        // later from the queued work.
        EXPECT_EQ(workspace().requests, c.atOnce);
        // The windows show after the handler's own steps.
        EXPECT_EQ(controller->vexoAssistantSingleWindowController(), nullptr);
        EXPECT_EQ(controller->vexoAssistantWindowController(), nullptr);
        EXPECT_EQ(controller->AnalysisFlag, 0);
        drain();
        // After the drain, the requests are the synchronous ones followed by the queued ones, in
        // that order.
        EXPECT_EQ(workspace().requests, c.atOnce + c.queued);
        const QString shown = shownText();
        // Null-ness is compared on its own because the next EXPECT_EQ cannot tell "no window" from
        // "window with empty text".
        EXPECT_EQ(shown.isNull(), c.shown.isNull()) << shown.toStdString();
        EXPECT_EQ(shown, c.shown);
        RQVexoAssistantWindowController* conversation = controller->vexoAssistantWindowController();
        // ASSERT is used because the block below dereferences the conversation window.
        ASSERT_EQ(conversation != nullptr, !c.conversation.isEmpty());
        if (conversation) {
            EXPECT_TRUE(conversation->isVisible());
            EXPECT_EQ(conversation->voiceTextString(), c.conversation.value(0));
            EXPECT_EQ(conversation->resultTextString(), c.conversation.value(1));
        }
        // None of these cases is a failure, so the failure window must never appear.
        EXPECT_EQ(controller->vexoRecordFailedWindowController(), nullptr);
    }
}

// The dispatcher takes the last non-empty iat text and the last nlp item that has an intent. The
// weather intent that comes earlier therefore opens no conversation window.
TEST_F(AssistantDispatchTest, LastTextAndLastIntentOfTheReplyAreTheOnesUsed)
{
    reset();
    const QVariantList items{
        iatItem(QStringLiteral("打开天气")),
        nlpItem(R"({"rc":0,"service":"weather","text":"天气","answer":{"text":"晴"}})"),
        iatItem(QStringLiteral("打开新闻")),
        // The text of an nlp item and an empty text are not the recognised text.
        nlpItem(nullptr, QStringLiteral("nlp text")),
        iatItem(QStringLiteral("")),
        nlpItem(R"({"rc":0,"service":"news","text":"news today"})"),
        nlpItem(nullptr),
    };
    // The list handler is called directly, without aiuiCallback's result code.
    controller->showAIUIWindowsWithArray(items);
    drain();
    // The news intent has no answer or slots, so its text is searched after escaping, with the
    // blank becoming %20.
    EXPECT_EQ(workspace().requests, QStringList{kSearch + QStringLiteral("news%20today")});
    // The shown text is the last non-empty recognised text with its opening word stripped.
    EXPECT_EQ(shownText(), QStringLiteral("新闻"));
    EXPECT_EQ(controller->vexoAssistantWindowController(), nullptr);
}

// The expected requests fix the table's rules. Matching is by substring and case-sensitive ("QQ"
// matches, "Qq" is searched). A failed Pages launch falls back to TextEdit, and a failure with no
// fallback makes no search. Text that matches no entry is searched, and a null text gives an empty
// search.
TEST_F(AssistantDispatchTest, AppIntentLaunchesByItsTableOrSearchesItsText)
{
    struct Case
    {
        QString intentText; // null: the intent has no text
        QStringList failing;
        QStringList requests;
    };
    const QString qq = QStringLiteral("launchApplication QQ");
    const QString wechat = QStringLiteral("launchApplication WeChat");
    const QString calculator = QStringLiteral("launchApplication Calculator");
    const QString pages = QStringLiteral("launchApplication Pages");
    const QString textEdit = QStringLiteral("launchApplication TextEdit");
    const Case cases[] = {
        {QStringLiteral("打开QQ"), {}, {qq}},
        {QStringLiteral("qq音乐"), {}, {qq}},
        {QStringLiteral("QQ和微信"), {}, {qq}},
        {QStringLiteral("Qq"), {}, {kSearch + QStringLiteral("Qq")}},
        {QStringLiteral("打开微信"), {}, {wechat}},
        {QStringLiteral("open wechat"), {}, {wechat}},
        {QStringLiteral("Wechat"), {}, {kSearch + QStringLiteral("Wechat")}},
        {QStringLiteral("计算器"), {}, {calculator}},
        {QStringLiteral("帮我计算一下"), {}, {calculator}},
        {QStringLiteral("计算器"), {calculator}, {calculator}},
        {QStringLiteral("新建文档"), {}, {pages}},
        {QStringLiteral("新建文档"), {pages}, {pages, textEdit}},
        {QStringLiteral("hello world"), {pages}, {pages, textEdit}},
        {QStringLiteral("word"), {}, {pages}},
        {QStringLiteral("文稿"), {pages, textEdit}, {pages, textEdit}},
        {QStringLiteral("我的文稿"), {}, {kSearch + QStringLiteral("%E6%88%91%E7%9A%84%E6%96%87%E7%A8%BF")}},
        {QStringLiteral("WORD"), {}, {kSearch + QStringLiteral("WORD")}},
        {QStringLiteral("打开文本编辑"), {}, {textEdit}},
        {QStringLiteral("系统偏好设置"), {}, {QStringLiteral("launchApplication System Preferences")}},
        {QStringLiteral("备忘录"), {}, {QStringLiteral("launchApplication Notes")}},
        {QString(), {}, {kSearch}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intentText.toStdString() + " failing " + c.failing.join(',').toStdString());
        // "Files" makes the application list non-empty without matching the recognised text, so
        // every result comes from the intent.
        reset({QStringLiteral("Files")}, c.failing);
        QJsonObject intent{{QStringLiteral("rc"), 0}, {QStringLiteral("service"), QStringLiteral("app")}};
        if (!c.intentText.isNull())
            intent.insert(QStringLiteral("text"), c.intentText);
        const QByteArray json = QJsonDocument(intent).toJson(QJsonDocument::Compact);
        // The recognised text starts with the opening word, so the window always shows the rest of
        // it, whatever the intent text is.
        controller->showAIUIWindowsWithArray(reply(QStringLiteral("打开程序"), json.constData()));
        // Every request of this road is made before the handler returns, so the lists are the same
        // before and after the drain.
        EXPECT_EQ(workspace().requests, c.requests);
        drain();
        EXPECT_EQ(workspace().requests, c.requests);
        EXPECT_EQ(shownText(), QStringLiteral("程序"));
    }
}

// In every case the answer address is opened only by queued work. Under the speech languages
// "zh_cn" and "0" it is escaped, while under "3" it is used unchanged. Addresses that are not web
// addresses open nothing, and an empty answer searches the intent text.
TEST_F(AssistantDispatchTest, VideoAnswerOpensOnlyWebAddressesEscapedByTheSpeechLanguage)
{
    struct Case
    {
        QString answer;
        const char* language; // "dictationValue"
        QStringList requests; // all made by queued work
    };
    // The escaping keeps a complete %XX sequence as it is and turns any other "%" into %25. That
    // is why "100%" becomes "100%25" and the incomplete "%2" becomes "%252".
    const Case cases[] = {
        // One "#": the piece after it escaped, the blank as %20.
        {QStringLiteral("https://v.test/watch#cat videos"),
         "zh_cn",
         {QStringLiteral("openURL https://v.test/watch#cat%20videos")}},
        // Pieces between the first and the last "#" are dropped.
        {QStringLiteral("https://v.test/a#x#猫 片"),
         "0",
         {QStringLiteral("openURL https://v.test/a#%E7%8C%AB%20%E7%89%87")}},
        {QStringLiteral("https://v.test/s?q=猫 片&p=1"),
         "zh_cn",
         {QStringLiteral("openURL https://v.test/s?q=%E7%8C%AB%20%E7%89%87&p=1")}},
        // Escapes the answer holds already stay as they are; a lone "%" is escaped.
        {QStringLiteral("https://v.test/s?q=%E4%BD%A0 x&p=100%"),
         "zh_cn",
         {QStringLiteral("openURL https://v.test/s?q=%E4%BD%A0%20x&p=100%25")}},
        {QStringLiteral("https://v.test/%E7%8C%AB#%E4%BD%A0%2"),
         "0",
         {QStringLiteral("openURL https://v.test/%E7%8C%AB#%E4%BD%A0%252")}},
        // Another speech language takes the answer as it stands.
        {QStringLiteral("https://v.test/play?id=7&t=30"),
         "3",
         {QStringLiteral("openURL https://v.test/play?id=7&t=30")}},
        // Only web addresses are opened.
        {QStringLiteral("file:///etc/passwd"), "zh_cn", {}},
        {QStringLiteral("javascript:alert(document.cookie)"), "zh_cn", {}},
        {QStringLiteral("smb://files.test/share#x"), "3", {}},
        // No answer: a search for the intent text.
        {QStringLiteral(""),
         "zh_cn",
         {kSearch + QStringLiteral("%E5%91%A8%E6%9D%B0%E4%BC%A6%E7%9A%84%E8%A7%86%E9%A2%91")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString() + " / " + c.language);
        reset();
        // The speech language set in SetUp is overridden for each case before the answer is
        // handled.
        UserDefaults::standardUserDefaults().setObject(QString::fromLatin1(c.language),
                                                       QStringLiteral("dictationValue"));
        const QJsonObject intent{{QStringLiteral("rc"), 0},
                                 {QStringLiteral("service"), QStringLiteral("WYT.search_video")},
                                 {QStringLiteral("text"), QStringLiteral("周杰伦的视频")},
                                 {QStringLiteral("answer"), QJsonObject{{QStringLiteral("text"), c.answer}}}};
        const QByteArray json = QJsonDocument(intent).toJson(QJsonDocument::Compact);
        controller->showAIUIWindowsWithArray(reply(QStringLiteral("看周杰伦的视频"), json.constData()));
        // Nothing is requested before the drain, not even for a valid address.
        EXPECT_TRUE(workspace().requests.isEmpty());
        drain();
        EXPECT_EQ(workspace().requests, c.requests);
        EXPECT_EQ(shownText(), QStringLiteral("看周杰伦的视频"));
        // The flag is checked after the drain too, so the queued opening does not raise it again.
        EXPECT_EQ(controller->AnalysisFlag, 0);
    }
}

// Every failure closes the recording window and shows the failure window under the recording
// title. That window hides itself exactly 5000 ms later.
TEST_F(AssistantDispatchTest, FailuresShowTheAssistantFailureWindowForFiveSeconds)
{
    struct Case
    {
        const char* what;
        std::function<void(RQVexoMainViewController&)> answer;
        // The refusal case is false, so its flag is left unchecked.
        bool endsAnalysis; // the road sets AnalysisFlag back to 0
    };
    const Case cases[] = {
        {"the assistant refused the request",
         [](RQVexoMainViewController& c) {
             // A non-zero AIUI code carries the server's code and description in a map instead of
             // an item list.
             c.aiuiCallback(1, QVariantMap{{QStringLiteral("code"), QStringLiteral("10105")},
                                           {QStringLiteral("desc"), QStringLiteral("illegal access")}});
         },
         false},
        {"no items (transport failure)",
         [](RQVexoMainViewController& c) { c.aiuiCallback(0, QVariantList()); }, true},
        {"no recognised text",
         [](RQVexoMainViewController& c) {
             // The only iat text is empty, so the nlp item's text and intent are not used.
             c.aiuiCallback(0, QVariantList{iatItem(QStringLiteral("")),
                                            nlpItem(R"({"rc":0,"service":"weather","text":"天气"})",
                                                    QStringLiteral("天气"))});
         },
         true},
        {"the KX socket failed",
         [](RQVexoMainViewController& c) {
             // KX code 0 is its failure road and carries an RQError; code 1 carries the reply
             // list.
             c.kx_assistantCallback(0, QVariant::fromValue(RQError(RQError::Domain::Transport, 1,
                                                                   QStringLiteral("connection refused"))));
         },
         true},
        {"no KX replies", [](RQVexoMainViewController& c) { c.kx_assistantCallback(1, kxList({})); }, true},
        {"the best KX reply has no transcript",
         [](RQVexoMainViewController& c) {
             // The null transcript has the higher confidence, so it is chosen and the case fails.
             // Its earlier "hello" is not used, and reset({"hello"}) would show any such use as a
             // launch request.
             c.kx_assistantCallback(1, kxList({{QStringLiteral("hello"), QStringLiteral("0.4")},
                                               {QString(), QStringLiteral("0.6")}}));
         },
         true},
    };
    // The failure window is expected to repeat the title the recording window was opened with.
    const QString title = QStringLiteral("语音助手"); // "recording_assistant_TitleString"
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset({QStringLiteral("hello")});
        // The recording window is opened first so each case can check that the failure road closes
        // it.
        controller->showAudioRecorderViewWithTitle(title);
        c.answer(*controller);
        // The failure window is created by queued work, so it does not exist before the drain.
        EXPECT_EQ(controller->vexoRecordFailedWindowController(), nullptr);
        drain();
        EXPECT_EQ(controller->vexoRecordingWindowController(), nullptr);
        RQVexoRecordFailedWindowController* failure = controller->vexoRecordFailedWindowController();
        ASSERT_NE(failure, nullptr);
        EXPECT_TRUE(failure->isVisible());
        EXPECT_EQ(failure->recordingFailTitleTF()->text(), title);
        EXPECT_TRUE(workspace().requests.isEmpty());
        EXPECT_EQ(controller->vexoAssistantSingleWindowController(), nullptr);
        EXPECT_EQ(controller->vexoAssistantWindowController(), nullptr);
        if (c.endsAnalysis) {
            EXPECT_EQ(controller->AnalysisFlag, 0);
        }
        // FakeMainQueue runs delayed work only when it is advanced, so 4999 ms keeps the window
        // and the next millisecond hides it.
        queue().advance(4999);
        EXPECT_TRUE(failure->isVisible());
        queue().advance(1);
        EXPECT_FALSE(failure->isVisible());
    }
}

// The KX road shows the transcript unchanged, keeping the opening word, and matches its normal
// form. Unlike AIUI, a failed launch is followed by a search for the transcript as received. The
// most confident reply is chosen, and a tie goes to the later reply.
TEST_F(AssistantDispatchTest, KxTranscriptIsShownThenMatchedAsSpoken)
{
    struct Case
    {
        const char* what;
        QList<QPair<QString, QString>> replies; // transcript, confidence
        QStringList apps;
        QStringList failing;
        QStringList atOnce;
        QStringList queued;
        QString shown;
    };
    // Builds a single-reply list with confidence 0.9; that reply is also the completed one.
    const auto one = [](const char* transcript) {
        return QList<QPair<QString, QString>>{{QString::fromUtf8(transcript), QStringLiteral("0.9")}};
    };
    // The "a user action" case expects the web-address action to open from queued work, before the
    // "My Notes" application on the list. "。" has an empty normal form, so neither the nameless
    // nor the "。" application is launched.
    const Case cases[] = {
        {"the opening word stays and the whole transcript is searched",
         one("打开 Firefox"),
         {QStringLiteral("Firefox")},
         {},
         {kSearch + QStringLiteral("%E6%89%93%E5%BC%80%20Firefox")},
         {},
         QStringLiteral("打开 Firefox")},
        {"the last application of that normal name",
         one("Firefox."),
         {QStringLiteral("Mozilla"), QStringLiteral("firefox"), QStringLiteral("Firefox!")},
         {},
         {QStringLiteral("launchApplication Firefox!")},
         {},
         QStringLiteral("Firefox.")},
        {"a failed launch searches the transcript as received",
         one("Firefox."),
         {QStringLiteral("Firefox")},
         {QStringLiteral("launchApplication Firefox")},
         {QStringLiteral("launchApplication Firefox"), kSearch + QStringLiteral("Firefox.")},
         {},
         QStringLiteral("Firefox.")},
        {"a user action",
         one("My notes"),
         {QStringLiteral("My Notes")},
         {},
         {},
         {QStringLiteral("openURL https://notes.example.com/")},
         QStringLiteral("My notes")},
        {"an action goes before an application",
         one("Mail"),
         {QStringLiteral("Mail")},
         {},
         {QStringLiteral("launchApplication Thunderbird")},
         {},
         QStringLiteral("Mail")},
        {"nothing left to match launches nothing",
         one("。"),
         {QString(), QStringLiteral("。")},
         {},
         {kSearch + QStringLiteral("%E3%80%82")},
         {},
         QStringLiteral("。")},
        {"the most confident reply, ties to the later one",
         {{QStringLiteral("alpha"), QStringLiteral("0.5")},
          {QStringLiteral("beta"), QStringLiteral("0.9")},
          {QStringLiteral("gamma"), QStringLiteral("0.9")}},
         {},
         {},
         {kSearch + QStringLiteral("gamma")},
         {},
         QStringLiteral("gamma")},
        {"a later, less confident reply loses",
         {{QStringLiteral("alpha"), QStringLiteral("0.9")}, {QStringLiteral("beta"), QStringLiteral("0.5")}},
         {},
         {},
         {kSearch + QStringLiteral("alpha")},
         {},
         QStringLiteral("alpha")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset(c.apps, c.failing);
        // KX code 1 is the success road; the list comes from kxList, so only its last reply is
        // completed.
        controller->kx_assistantCallback(1, kxList(c.replies));
        EXPECT_EQ(workspace().requests, c.atOnce);
        EXPECT_EQ(controller->vexoAssistantSingleWindowController(), nullptr);
        // Unlike the failure cases, every case here checks the flag before the drain.
        EXPECT_EQ(controller->AnalysisFlag, 0);
        drain();
        EXPECT_EQ(workspace().requests, c.atOnce + c.queued);
        EXPECT_EQ(shownText(), c.shown);
        EXPECT_EQ(controller->vexoRecordFailedWindowController(), nullptr);
        EXPECT_EQ(controller->vexoAssistantWindowController(), nullptr);
    }
    // The log is read once after all cases. The tie case must have logged its chosen transcript,
    // "gamma", under the final-result prefix.
    const std::optional<QString> log = RQVexoLogManager::getLog();
    ASSERT_TRUE(log.has_value());
    EXPECT_TRUE(log->contains(QStringLiteral("KXAIUI听写最终结果--gamma")));
}

TEST_F(AssistantDispatchTest, KxPartialReplyDoesNotAnswer)
{
    // The application list holds "Firefox", so answering the partial reply would show up as a
    // launch.
    reset({QStringLiteral("Firefox")});
    // A single reply marked not completed is passed in place of a list, and it must neither launch
    // nor open any window.
    controller->kx_assistantCallback(1,
                                     QVariant::fromValue(kxReply(QStringLiteral("Firefox"), "0.9", false)));
    drain();
    EXPECT_TRUE(workspace().requests.isEmpty());
    EXPECT_TRUE(controller->visibleFeatureWindows().isEmpty());
}

TEST_F(AssistantDispatchTest, RecordingGoesToAiuiAndItsAnswerIsDispatched)
{
    using Server = StandInHttpsServer;
    // The HTTPS server answers the AIUI request and records any exchange that differs from what is
    // expected as a violation.
    Server server;
    server.allowHeaders(QList<QByteArray>({"User-Agent", "Accept-Language", "Content-Type"}) +
                        AiuiStandIn::allowedHeaders());
    ASSERT_TRUE(server.start());
    // Sends AIUI requests to the local server; the search host is written again because this call
    // writes the settings anew.
    TestServiceSettings::write({{QStringLiteral("iflytek/aiui_host"), server.hostSetting()},
                                {QStringLiteral("search/google_host"), QStringLiteral("google.test")}});
    // A serial number is stored before the requests are made; the expected param below fixes the
    // auth_id the request must carry.
    UserDefaults::standardUserDefaults().setObject(QStringLiteral("ABCDEFGHIJKLMNOPQR"),
                                                   QStringLiteral("MouseSerialNumber"));
    const QJsonObject param{{"scene", "main"},
                            {"auth_id", "abcdefghijklmnopqrabcdefghijklmn"},
                            {"data_type", "audio"},
                            {"sample_rate", "16000"},
                            {"aue", "raw"}};
    // The length is given explicitly so the embedded zero bytes are kept; the server checks that
    // these exact bytes are sent.
    const QByteArray audio("\x10\x00\xf0\xff\x00\x01", 6);
    const QString path = controller->getPath();
    // Truncate ensures that a shorter or empty write replaces the previous recording completely.
    const auto record = [&path](const QByteArray& bytes) {
        QFile file(path);
        // An ASSERT inside the lambda only returns from the lambda, so the test goes on after a
        // failed open.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    const QString title = QStringLiteral("语音助手"); // "recording_assistant_TitleString"
    struct Case
    {
        const char* what;
        QByteArray reply;
        QStringList requests;
        QString shown; // null: no assistant window
        bool failureShown;
    };
    // The tts item in the first reply carries no text or intent and is expected to change nothing.
    // A refusal and an empty data list both end in the failure window.
    const Case cases[] = {
        {"an app intent",
         R"({"code":"0","desc":"success","sid":"ara0001","data":[
             {"sub":"iat","text":"打开计算器","auth_id":"abcdefghijklmnopqrabcdefghijklmn","result_id":"1"},
             {"sub":"nlp","intent":{"rc":0,"service":"app","text":"打开计算器","answer":{"text":"好的"}},
              "auth_id":"abcdefghijklmnopqrabcdefghijklmn","result_id":"2"},
             {"sub":"tts","auth_id":"abcdefghijklmnopqrabcdefghijklmn","result_id":"3"}]})",
         {QStringLiteral("launchApplication Calculator")},
         QStringLiteral("计算器"),
         false},
        {"refused", R"({"code":"10105","desc":"illegal access"})", {}, QString(), true},
        {"nothing recognised", R"({"code":"0","desc":"success","data":[]})", {}, QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset({QStringLiteral("Files")});
        record(audio);
        // Each case registers exactly one expected exchange. The app id, key, param and audio must
        // all match, or the mismatch appears in violations().
        server.expect(AiuiStandIn::expectation(QString::fromLatin1(TestServiceSettings::iflytekAppId),
                                               QString::fromLatin1(TestServiceSettings::aiuiApiKey), param,
                                               audio),
                      Server::Reply(Server::Action::Answer, 200, "application/json", c.reply));
        controller->showAudioRecorderViewWithTitle(title);
        // The request is sent off the main thread, so the test polls for either window for up to
        // 10000 ms and then runs the queued work.
        controller->audioAIUIWithPath(path);
        EXPECT_TRUE(waitUntil(
            [&] {
                return controller->vexoAssistantSingleWindowController() ||
                       controller->vexoRecordFailedWindowController();
            },
            10000));
        drain();
        EXPECT_EQ(server.violations().join("\n").toStdString(), "");
        EXPECT_EQ(workspace().requests, c.requests);
        EXPECT_EQ(shownText(), c.shown);
        RQVexoRecordFailedWindowController* failure = controller->vexoRecordFailedWindowController();
        EXPECT_EQ(failure != nullptr, c.failureShown);
        if (failure) {
            EXPECT_EQ(failure->recordingFailTitleTF()->text(), title);
        }
        EXPECT_EQ(controller->vexoRecordingWindowController(), nullptr);
        // Assistant runs leave the recording in place.
        EXPECT_TRUE(QFileInfo::exists(path));
    }
    // Zero pending exchanges shows that each registered reply was requested exactly once.
    EXPECT_EQ(server.pendingExchanges(), 0);

    // An empty or missing recording closes the recording window and sends nothing, on both roads.
    const int connections = server.connections();
    // Each road runs against each kind of unusable recording: a file left empty, and no file at
    // all.
    for (const bool kx : {false, true}) {
        for (const bool missing : {false, true}) {
            SCOPED_TRACE(std::string(kx ? "KX" : "AIUI") + (missing ? " missing" : " empty"));
            reset();
            if (missing)
                QFile::remove(path);
            else
                record(QByteArray());
            controller->showAudioRecorderViewWithTitle(title);
            if (kx)
                controller->kx_audioAIUIWithPath(path);
            else
                controller->audioAIUIWithPath(path);
            // The recording window is closed before the call returns, without waiting for queued
            // work.
            EXPECT_EQ(controller->vexoRecordingWindowController(), nullptr);
            drain();
            // After the drain neither an answer window nor a failure window is visible, so an
            // unusable recording is not treated as a failure.
            EXPECT_TRUE(controller->visibleFeatureWindows().isEmpty());
            EXPECT_TRUE(workspace().requests.isEmpty());
            if (kx) {
                EXPECT_EQ(controller->AnalysisFlag, 0);
            }
        }
    }
    // An unchanged count means that neither road sent anything for an empty or missing recording.
    EXPECT_EQ(server.connections(), connections);
}
