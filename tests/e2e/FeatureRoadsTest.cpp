// The feature roads of the built application, end to end: the real executable in a
// temporary home on the private X server, recording real speech from a private sound
// server while a feature key is held, talking to stand-ins of every cloud service, and
// typing its result into a window of another X client through the clipboard.
#include "platform/foundation/UserDefaults.h"
#include "settings/actions/RQActionStore.h"
#include "support/FeatureKeyPress.h"
#include "support/FeatureRunTest.h"
#include "support/LaterStartDefaults.h"
#include "support/Wait.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

// Texts in failure messages as they read.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// What the user defaults hold when the application starts, and what the country
// check answers (the same country, so that it resets no language pair).
struct Setting
{
    QByteArray country;        // "CN": K_IpLocation YES
    QString dictationValue;    // the dictation language
    QString dictationString;   // its display text
    QString translationTarget; // "translationTargetValue"
};

const Setting kChinaMandarin{"CN", QStringLiteral("zh_cn"), QStringLiteral("普通话(中国)"),
                             QStringLiteral("3")};
const Setting kChinaEnglish{"CN", QStringLiteral("en_us"), QStringLiteral("English(US)"),
                            QStringLiteral("0")};
const Setting kAbroadChinese{"US", QStringLiteral("0"), QStringLiteral("中文简体(中国)"),
                             QStringLiteral("3")};
const Setting kAbroadEnglish{"US", QStringLiteral("en_us"), QStringLiteral("English(US)"),
                             QStringLiteral("0")};

class FeatureRoads : public FeatureRunTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FeatureRunTest::SetUp());
        ASSERT_GT(s_speech.size(), 32000);
        ASSERT_TRUE(desktop.addApplication(QStringLiteral("Vexo Notes"), QStringLiteral("vexo-notes")));
    }

    // Writes the defaults and services of the home and starts the application; returns
    // once the country check has been answered and the feature keys are grabbed.
    void launch(const Setting& s)
    {
        LaterStartDefaults::write(s.country);
        UserDefaults& d = UserDefaults::standardUserDefaults();
        d.setObject(s.dictationValue, QStringLiteral("dictationValue"));
        d.setObject(s.dictationString, QStringLiteral("dictationString"));
        d.setObject(s.translationTarget, QStringLiteral("translationTargetValue"));
        d.setObject(QString::fromLatin1(CloudStandIns::serialNumber), QStringLiteral("MouseSerialNumber"));
        ASSERT_NO_FATAL_FAILURE(
            startApp(s.country, QStringLiteral("vexo.run.debug=true\nvexo.app.info=true")));
        ASSERT_EQ(cloud.country.violations(), QStringList());
        target.focus();
    }

    void speakWithKey(quint8 keycode) { ASSERT_EQ(holdWhileSpeaking(keycode), QString()); }

    // Waits until the paste target has received `count` texts; the application must
    // have decided on exactly that many insertions (its run trace says "insert" before
    // each text goes out, so one more would already show).
    QStringList pasted(int count)
    {
        waitUntil([&] { return target.received().size() >= count; }, 20000);
        EXPECT_EQ(app.trace().filter(QRegularExpression(QStringLiteral("^insert "))).size(), count)
            << app.trace().join(u'\n').toStdString();
        return target.received();
    }

    // The clipboard's text once it is `want`, else the last text read. This process
    // learns of a new clipboard owner from an event of its own, which may come after
    // the paste target has fetched the text.
    static QString clipboardText(const QString& want)
    {
        QString text;
        waitUntil([&] { return (text = QGuiApplication::clipboard()->text(QClipboard::Clipboard)) == want; });
        return text;
    }

    // Waits until the run trace shows the window "<kind>: <text>[ | <text>]".
    bool windowShown(const QString& window)
    {
        return waitUntil([&] { return app.windows().contains(window); });
    }

    // Waits until the run trace shows a window whose line begins with `prefix`.
    bool windowStartingWith(const QString& prefix)
    {
        return waitUntil([&] {
            for (const QString& w : app.windows())
                if (w.startsWith(prefix))
                    return true;
            return false;
        });
    }

    bool logged(const QString& entry) const { return app.logEntries().contains(entry); }
};

// ---- Dictation ----

struct DictationRoad
{
    const char* name;
    Setting setting;
    bool iflytek;
    QString language; // iFlytek language and accent, or the KX language id
    QString accent;
    QStringList replies; // iFlytek words, or KX transcripts
    QString inserted;
    QString finalLog;
};

void PrintTo(const DictationRoad& road, std::ostream* os)
{
    *os << road.name;
}

class Dictation : public FeatureRoads, public ::testing::WithParamInterface<DictationRoad>
{
};

TEST_P(Dictation, TheRecognisedTextArrivesInTheWindowInFrontAndOnTheClipboard)
{
    const DictationRoad& road = GetParam();
    if (road.iflytek)
        cloud.expectIflytekDictation(road.language, road.accent, road.replies);
    else
        cloud.expectKxSpeech(road.language, road.replies);
    ASSERT_NO_FATAL_FAILURE(launch(road.setting));

    ASSERT_NO_FATAL_FAILURE(speakWithKey(FeatureKeyPress::kDictationKey));
    EXPECT_TRUE(windowStartingWith(QStringLiteral("recording: ")));
    EXPECT_EQ(pasted(1), QStringList{road.inserted});
    EXPECT_EQ(clipboardText(road.inserted), road.inserted);
    EXPECT_TRUE(windowShown(QStringLiteral("dictation: %1 | end").arg(road.inserted)));
    EXPECT_EQ(cloud.recordingsReceived(), 1);
    EXPECT_TRUE(logged(QStringLiteral("功能键--开始听写录音--\n")));
    EXPECT_TRUE(logged(QStringLiteral("功能键--结束听写录音--\n")));
    EXPECT_TRUE(logged(road.finalLog)) << road.finalLog.toStdString();
    // A dictation run removes its recording once the text is in.
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(recordingPath()); }));
}

INSTANTIATE_TEST_SUITE_P(
    Roads, Dictation,
    ::testing::Values(DictationRoad{"IflytekMandarin",
                                    kChinaMandarin,
                                    true,
                                    QStringLiteral("zh_cn"),
                                    QStringLiteral("zh_cn"),
                                    {QStringLiteral("今天"), QStringLiteral("天气很好")},
                                    QStringLiteral("今天天气很好"),
                                    QStringLiteral("语音听写最终结果--今天天气很好")},
                      DictationRoad{"IflytekEnglish",
                                    kChinaEnglish,
                                    true,
                                    QStringLiteral("en_us"),
                                    QString(),
                                    {QStringLiteral("What a fine"), QStringLiteral(" day")},
                                    QStringLiteral("What a fine day"),
                                    QStringLiteral("语音听写最终结果--What a fine day")},
                      // One word without a blank gets a blank after it, for the next word typed.
                      DictationRoad{"KxChinese",
                                    kAbroadChinese,
                                    false,
                                    QStringLiteral("0"),
                                    QString(),
                                    {QStringLiteral("你好"), QStringLiteral("你好世界")},
                                    QStringLiteral("你好世界 "),
                                    QStringLiteral("KX语音听写最终结果--你好世界")},
                      DictationRoad{"KxEnglish",
                                    kAbroadEnglish,
                                    false,
                                    QStringLiteral("3"),
                                    QString(),
                                    {QStringLiteral("what a"), QStringLiteral("what a fine day")},
                                    QStringLiteral("what a fine day"),
                                    QStringLiteral("KX语音听写最终结果--what a fine day")}),
    [](const ::testing::TestParamInfo<DictationRoad>& info) { return std::string(info.param.name); });

// A run whose service drops the connection after a partial result shows the failure
// window and types nothing. The next press only dismisses the windows (its release is
// dropped); a press after that starts a run whose text holds nothing of the failed one.
struct FailedRunRoad
{
    const char* name;
    Setting setting;
    bool iflytek;
    QString inserted;
};

void PrintTo(const FailedRunRoad& road, std::ostream* os)
{
    *os << road.name;
}

class AfterAFailedRun : public FeatureRoads, public ::testing::WithParamInterface<FailedRunRoad>
{
};

TEST_P(AfterAFailedRun, APressDismissesAndTheNextRunStartsAfresh)
{
    const FailedRunRoad& road = GetParam();
    const QString zh = QStringLiteral("zh_cn");
    if (road.iflytek) {
        cloud.expectIflytekDictation(zh, zh, {QStringLiteral("旧的")}, false);
        cloud.expectIflytekDictation(zh, zh, {QStringLiteral("新的"), QStringLiteral("句子")});
    } else {
        cloud.expectKxSpeech(QStringLiteral("0"), {QStringLiteral("旧的")}, false);
        cloud.expectKxSpeech(QStringLiteral("0"), {QStringLiteral("新的"), QStringLiteral("新的句子")});
    }
    ASSERT_NO_FATAL_FAILURE(launch(road.setting));

    ASSERT_NO_FATAL_FAILURE(speakWithKey(FeatureKeyPress::kDictationKey));
    EXPECT_TRUE(windowStartingWith(QStringLiteral("failed: "))) << "no failure window";
    EXPECT_EQ(target.received(), QStringList());

    const int before = int(app.lines().size());
    ASSERT_NO_FATAL_FAILURE(dismissWithKey(FeatureKeyPress::kDictationKey));
    // The press dismisses; its release repeats the last event and is dropped.
    EXPECT_TRUE(app.lines().mid(before).contains(QStringLiteral("vexo.run: dropped 11 80")));
    for (const QString& line : app.lines().mid(before))
        EXPECT_FALSE(line.startsWith(QStringLiteral("vexo.run: begin ")) ||
                     line.startsWith(QStringLiteral("vexo.run: finish ")))
            << line.toStdString();

    ASSERT_NO_FATAL_FAILURE(speakWithKey(FeatureKeyPress::kDictationKey));
    EXPECT_EQ(pasted(1), QStringList{road.inserted});
    EXPECT_EQ(clipboardText(road.inserted), road.inserted);
    EXPECT_EQ(cloud.recordingsReceived(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, AfterAFailedRun,
    ::testing::Values(FailedRunRoad{"Iflytek", kChinaMandarin, true, QStringLiteral("新的句子")},
                      FailedRunRoad{"Kx", kAbroadChinese, false, QStringLiteral("新的句子 ")}),
    [](const ::testing::TestParamInfo<FailedRunRoad>& info) { return std::string(info.param.name); });

// ---- Voice translation ----

TEST_F(FeatureRoads, VoiceTranslationThroughIflytekInsertsOnlyTheTranslation)
{
    cloud.expectIflytekDictation(QStringLiteral("zh_cn"), QStringLiteral("zh_cn"),
                                 {QStringLiteral("你好"), QStringLiteral("世界")});
    // The window shows the service's text; the insertion is unescaped.
    cloud.expectTranslation(QStringLiteral("你好世界"), 0, 3, QStringLiteral("Hello &amp; welcome"));
    ASSERT_NO_FATAL_FAILURE(launch(kChinaMandarin));

    ASSERT_NO_FATAL_FAILURE(speakWithKey(FeatureKeyPress::kTranslationKey));
    EXPECT_EQ(pasted(1), QStringList{QStringLiteral("Hello & welcome")});
    EXPECT_EQ(clipboardText(QStringLiteral("Hello & welcome")), QStringLiteral("Hello & welcome"));
    EXPECT_TRUE(windowShown(QStringLiteral("translation: 你好世界 | Hello &amp; welcome")));
    EXPECT_TRUE(logged(QStringLiteral("KX文本翻译最终结果--Hello &amp; welcome")));
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(recordingPath()); }));
}

TEST_F(FeatureRoads, VoiceTranslationThroughKxInsertsTheTextThenItsTranslation)
{
    cloud.expectKxSpeech(QStringLiteral("0"), {QStringLiteral("你好世界")});
    // The recognised text goes out as it was inserted, with its blank.
    cloud.expectTranslation(QStringLiteral("你好世界 "), 0, 3, QStringLiteral("Hello"));
    ASSERT_NO_FATAL_FAILURE(launch(kAbroadChinese));

    ASSERT_NO_FATAL_FAILURE(speakWithKey(FeatureKeyPress::kTranslationKey));
    EXPECT_EQ(pasted(2), QStringList({QStringLiteral("你好世界 "), QStringLiteral("Hello ")}));
    EXPECT_EQ(clipboardText(QStringLiteral("Hello ")), QStringLiteral("Hello "));
    EXPECT_TRUE(windowShown(QStringLiteral("translation: 你好世界  | Hello")));
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(recordingPath()); }));
}

// ---- Assistant ----

enum class Outcome { ActionOpened, ApplicationLaunched, Searched, AnswerShown };

struct AssistantRoad
{
    const char* name;
    bool aiui;
    QString heard;      // the AIUI text or the KX transcript
    QJsonObject intent; // AIUI only; empty: none
    Outcome outcome;
    QString opened; // the address the browser opens, or the application launched
    QString window; // the assistant window that shows, "<kind>: <text>"
};

QByteArray aiuiReply(const QString& text, const QJsonObject& intent)
{
    QJsonArray data{QJsonObject{{"sub", "iat"}, {"text", text}, {"auth_id", "e2e"}, {"result_id", "1"}}};
    if (!intent.isEmpty())
        data.append(QJsonObject{{"sub", "nlp"}, {"intent", intent}, {"auth_id", "e2e"}, {"result_id", "2"}});
    return QJsonDocument(QJsonObject{{"code", "0"}, {"desc", "success"}, {"data", data}})
        .toJson(QJsonDocument::Compact);
}

void PrintTo(const AssistantRoad& road, std::ostream* os)
{
    *os << road.name;
}

class Assistant : public FeatureRoads, public ::testing::WithParamInterface<AssistantRoad>
{
};

TEST_P(Assistant, TheRequestEndsInAnActionAnApplicationASearchOrAnAnswer)
{
    const AssistantRoad& road = GetParam();
    ASSERT_TRUE(
        RQActionStore::insertAction(RQActionModel(QStringLiteral("我的笔记"), RQActionTypeWebAddress,
                                                  QStringLiteral("https://notes.example.test/today"))));
    if (road.aiui)
        cloud.expectAssistant(aiuiReply(road.heard, road.intent));
    else
        cloud.expectKxSpeech(QStringLiteral("0"), {road.heard});
    ASSERT_NO_FATAL_FAILURE(launch(road.aiui ? kChinaMandarin : kAbroadChinese));

    ASSERT_NO_FATAL_FAILURE(speakWithKey(FeatureKeyPress::kAssistantKey));
    EXPECT_TRUE(windowShown(road.window)) << road.window.toStdString();
    switch (road.outcome) {
    case Outcome::ActionOpened:
    case Outcome::Searched:
        EXPECT_TRUE(waitUntil([&] { return !desktop.openedAddresses().isEmpty(); }));
        EXPECT_EQ(desktop.openedAddresses(), QStringList{road.opened});
        EXPECT_EQ(desktop.launchedApplications(), QStringList());
        break;
    case Outcome::ApplicationLaunched:
        EXPECT_TRUE(waitUntil([&] { return !desktop.launchedApplications().isEmpty(); }));
        EXPECT_EQ(desktop.launchedApplications(), QStringList{road.opened});
        EXPECT_EQ(desktop.openedAddresses(), QStringList());
        break;
    case Outcome::AnswerShown:
        EXPECT_EQ(desktop.openedAddresses(), QStringList());
        EXPECT_EQ(desktop.launchedApplications(), QStringList());
        break;
    }
    EXPECT_EQ(cloud.recordingsReceived(), 1);
    EXPECT_TRUE(logged(QStringLiteral("功能键--开始AIUI录音--\n")));
    EXPECT_TRUE(logged(QStringLiteral("功能键--结束AIUI录音--\n")));
    // Nothing is typed, and an assistant run leaves its recording for the next run.
    EXPECT_EQ(target.received(), QStringList());
    EXPECT_TRUE(QFileInfo::exists(recordingPath()));
}

const QString kBaiduSearch = QStringLiteral("https://%1/s?ie=UTF-8&wd=").arg(CloudStandIns::baiduHost);
const QString kGoogleSearch = QStringLiteral("https://%1/search?q=").arg(CloudStandIns::googleHost);

INSTANTIATE_TEST_SUITE_P(
    Roads, Assistant,
    ::testing::Values(AssistantRoad{"AiuiOpensAnAction",
                                    true,
                                    QStringLiteral("打开我的笔记"),
                                    {},
                                    Outcome::ActionOpened,
                                    QStringLiteral("https://notes.example.test/today"),
                                    QStringLiteral("assistant-single: 我的笔记")},
                      AssistantRoad{"AiuiLaunchesAnApplication",
                                    true,
                                    QStringLiteral("打开Vexo Notes"),
                                    {},
                                    Outcome::ApplicationLaunched,
                                    QStringLiteral("vexo-notes"),
                                    QStringLiteral("assistant-single: Vexo Notes")},
                      AssistantRoad{"AiuiSearches",
                                    true,
                                    QStringLiteral("北京 天气!"),
                                    {},
                                    Outcome::Searched,
                                    kBaiduSearch + QStringLiteral("%E5%8C%97%E4%BA%AC%E5%A4%A9%E6%B0%94"),
                                    QStringLiteral("assistant-single: 北京天气")},
                      AssistantRoad{"AiuiAnswers", true, QStringLiteral("北京天气怎么样"),
                                    QJsonObject{{"rc", 0},
                                                {"service", "weather"},
                                                {"text", "北京天气怎么样"},
                                                {"answer", QJsonObject{{"text", "北京今天晴"}}}},
                                    Outcome::AnswerShown, QString(),
                                    QStringLiteral("assistant: 北京天气怎么样 | 北京今天晴")},
                      AssistantRoad{"KxOpensAnAction",
                                    false,
                                    QStringLiteral("我的笔记"),
                                    {},
                                    Outcome::ActionOpened,
                                    QStringLiteral("https://notes.example.test/today"),
                                    QStringLiteral("assistant-single: 我的笔记")},
                      AssistantRoad{"KxLaunchesAnApplication",
                                    false,
                                    QStringLiteral("Vexo Notes"),
                                    {},
                                    Outcome::ApplicationLaunched,
                                    QStringLiteral("vexo-notes"),
                                    QStringLiteral("assistant-single: Vexo Notes")},
                      // The query is one component: "&" in what was said stays inside it.
                      AssistantRoad{"KxSearches",
                                    false,
                                    QStringLiteral("cats & dogs"),
                                    {},
                                    Outcome::Searched,
                                    kGoogleSearch + QStringLiteral("cats%20%26%20dogs"),
                                    QStringLiteral("assistant-single: cats & dogs")}),
    [](const ::testing::TestParamInfo<AssistantRoad>& info) { return std::string(info.param.name); });

} // namespace
