// Actions managed on the actions page reach the assistant, end to end: the built
// application on the private X and sound servers, an action typed into its page through
// XTest, then assistant runs through the AIUI stand-in that open the action, and once it
// is deleted on the page, search the web for the same request.
#include "platform/foundation/UserDefaults.h"
#include "settings/actions/RQActionStore.h"
#include "support/FeatureKeyPress.h"
#include "support/FeatureRunTest.h"
#include "support/LaterStartDefaults.h"
#include "support/Wait.h"
#include "support/XTestKeyboard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Where the tab and the page's elements lie in the main window (the page area starts
// 136 points down; the page's panels at x 40, the definition panel 74 and the list
// panel 196 points down in it).
constexpr int kPage = 136;
const QPoint kActionTab(505, 94);
const QPoint kNameField(40 + 120 + 110, kPage + 74 + 14 + 15);
const QPoint kTargetField(40 + 120 + 220, kPage + 74 + 64 + 15);
const QPoint kAddButton(40 + 670 + 49, kPage + 74 + 64 + 15);
const QPoint kFirstRow(40 + 10 + 50 + 40, kPage + 196 + 44 + 30 + 40);
const QPoint kDeleteButton(40 + 670 + 45, kPage + 196 + 10 + 13);
// The OK button in the prompt window.
const QPoint kPromptOk(252, 148);

QByteArray aiuiReply(const QString& text)
{
    const QJsonArray data{
        QJsonObject{{"sub", "iat"}, {"text", text}, {"auth_id", "e2e"}, {"result_id", "1"}}};
    return QJsonDocument(QJsonObject{{"code", "0"}, {"desc", "success"}, {"data", data}})
        .toJson(QJsonDocument::Compact);
}

class ActionsPageRuns : public FeatureRunTest
{
protected:
    static void SetUpTestSuite() { startRig(QStringLiteral("open the team wiki")); }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FeatureRunTest::SetUp());
        ASSERT_TRUE(keyboard.isValid());
    }

    void launch()
    {
        LaterStartDefaults::write("CN");
        UserDefaults& d = UserDefaults::standardUserDefaults();
        d.setObject(QStringLiteral("en"), QStringLiteral("LocalLanguageKey"));
        d.setObject(QStringLiteral("zh_cn"), QStringLiteral("dictationValue"));
        d.setObject(QStringLiteral("普通话(中国)"), QStringLiteral("dictationString"));
        d.setObject(QString::fromLatin1(CloudStandIns::serialNumber), QStringLiteral("MouseSerialNumber"));
        d.setBool(false, QStringLiteral("updateSwitchOn"));
        ASSERT_NO_FATAL_FAILURE(
            startApp("CN", QStringLiteral("vexo.run.debug=true\nvexo.app.info=true\n"
                                          "vexo.main.info=true\nvexo.actions.info=true")));
        ASSERT_TRUE(waitForMainWindow());
    }

    // Waits for the log line of the page's prompt, then for its window on the X server,
    // and clicks its OK.
    void confirmPrompt(int from)
    {
        const QRegularExpression re(
            QStringLiteral(R"(^vexo\.actions: tips window shown at (-?\d+),(-?\d+) (\d+)x(\d+))"));
        QRegularExpressionMatch m;
        ASSERT_TRUE(app.waitForLine(
            [&](const QString& line) {
                m = re.match(line);
                return m.hasMatch();
            },
            20000, from));
        const QRect frame(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                          m.captured(4).toInt());
        ASSERT_TRUE(pointer.waitForWindowAt(app.pid(), frame, 20000)) << "the prompt is not on the screen";
        spinFor(200);
        pointer.click(frame.topLeft() + kPromptOk);
    }

    void ask(const QString& heard)
    {
        cloud.expectAssistant(aiuiReply(heard));
        target.focus();
        ASSERT_EQ(holdWhileSpeaking(FeatureKeyPress::kAssistantKey), QString());
    }

    XTestKeyboard keyboard;
};

} // namespace

TEST_F(ActionsPageRuns, AnActionAddedOnThePageOpensAndOnceDeletedTheRequestSearches)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(clickInWindow(kActionTab));
    ASSERT_TRUE(app.waitForLine(
        [](const QString& l) { return l == QLatin1String("vexo.main: page shown: RQVexoActionSettingView"); },
        10000));
    ASSERT_NO_FATAL_FAILURE(clickInWindow(kNameField));
    spinFor(200);
    ASSERT_TRUE(keyboard.type(QStringLiteral("@Team Wiki!")));
    ASSERT_NO_FATAL_FAILURE(clickInWindow(kTargetField));
    spinFor(200);
    ASSERT_TRUE(keyboard.type(QStringLiteral("https://wiki.example.test/team")));
    spinFor(300);
    ASSERT_NO_FATAL_FAILURE(clickInWindow(kAddButton));
    // The application wrote the action; this process reads the same database.
    ASSERT_TRUE(waitUntil([] { return !RQActionStore::allActions().isEmpty(); }, 15000)) << "nothing stored";
    EXPECT_EQ(RQActionStore::allActions(),
              QList<RQActionModel>{RQActionModel(QStringLiteral("Team Wiki"), RQActionTypeWebAddress,
                                                 QStringLiteral("https://wiki.example.test/team"))});

    ASSERT_NO_FATAL_FAILURE(ask(QStringLiteral("打开Team Wiki")));
    ASSERT_TRUE(waitUntil([&] { return !desktop.openedAddresses().isEmpty(); }, 15000));
    EXPECT_EQ(desktop.openedAddresses(), QStringList{QStringLiteral("https://wiki.example.test/team")});

    // Marked and deleted on the page: the same request now searches the web.
    ASSERT_NO_FATAL_FAILURE(clickInWindow(kFirstRow));
    spinFor(300);
    const int from = int(app.lines().size());
    ASSERT_NO_FATAL_FAILURE(clickInWindow(kDeleteButton));
    ASSERT_NO_FATAL_FAILURE(confirmPrompt(from));
    ASSERT_TRUE(waitUntil([] { return RQActionStore::allActions().isEmpty(); }, 15000)) << "not deleted";

    ASSERT_NO_FATAL_FAILURE(ask(QStringLiteral("打开Team Wiki")));
    ASSERT_TRUE(waitUntil([&] { return desktop.openedAddresses().size() == 2; }, 15000));
    EXPECT_EQ(
        desktop.openedAddresses(),
        (QStringList{QStringLiteral("https://wiki.example.test/team"),
                     QStringLiteral("https://%1/s?ie=UTF-8&wd=teamwiki").arg(CloudStandIns::baiduHost)}));
}

// Web address actions stored before (by an older version, or by hand): a host name opens
// with https:// in front, and a target of another scheme never reaches the browser; the
// assistant shows the action's failure window instead.
TEST_F(ActionsPageRuns, AHostNameOpensAsHttpsAndAnotherSchemeNotAtAll)
{
    for (const auto& [name, url] :
         {std::pair{"Docs", "example.com/docs"}, std::pair{"Script", "javascript:alert(1)"},
          std::pair{"Shadow", "file:///etc/shadow"}})
        ASSERT_TRUE(RQActionStore::insertAction(
            RQActionModel(QString::fromLatin1(name), RQActionTypeWebAddress, QString::fromLatin1(url))));
    ASSERT_NO_FATAL_FAILURE(launch());

    const auto failures = [this] {
        return int(app.windows().filter(QStringLiteral("failed: The action could not be opened")).size());
    };
    for (const char* heard : {"打开Script", "打开Shadow"}) {
        const int before = failures();
        ASSERT_NO_FATAL_FAILURE(ask(QString::fromUtf8(heard)));
        EXPECT_TRUE(waitUntil([&] { return failures() > before; }, 20000)) << heard << ": no failure window";
        ASSERT_NO_FATAL_FAILURE(dismissWithKey(FeatureKeyPress::kAssistantKey));
    }
    // Nothing went to the browser or to any program.
    EXPECT_EQ(desktop.openedAddresses(), QStringList());
    EXPECT_EQ(desktop.launchedApplications(), QStringList());

    ASSERT_NO_FATAL_FAILURE(ask(QStringLiteral("打开Docs")));
    EXPECT_TRUE(waitUntil([&] { return !desktop.openedAddresses().isEmpty(); }, 15000));
    EXPECT_EQ(desktop.openedAddresses(), QStringList{QStringLiteral("https://example.com/docs")});
}
