#include "services/assistant/RQAIUIRequest.h"
#include "platform/foundation/UserDefaults.h"
#include "services/assistant/RQAIUIDataItransModel.h"
#include "services/assistant/RQAIUIDataModel.h"
#include "services/net/RQHttpManager.h"
#include "support/AiuiStandIn.h"
#include "support/StandInHttpsServer.h"
#include "support/TestServiceSettings.h"
#include "support/Wait.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using Server = StandInHttpsServer;

// code -1 and calls 0 mean the callback has not run yet; calls also reveals a second, unwanted
// callback.
struct Result
{
    int code = -1;
    QVariant object;
    int calls = 0;
};

class RQAIUIRequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Content-Type: the HTTP wrapper currently lets the client add a form type of its own.
        server.allowHeaders(QList<QByteArray>({"User-Agent", "Accept-Language", "Content-Type"}) +
                            AiuiStandIn::allowedHeaders());
        ASSERT_TRUE(server.start());
        TestServiceSettings::write({{QStringLiteral("iflytek/aiui_host"), server.hostSetting()}});
        // An 18-letter serial, from which audioParam's auth_id is made: the letters lowercased,
        // then their first 14 again, 18 + 14 = 32 characters.
        UserDefaults::standardUserDefaults().setObject(QStringLiteral("ABCDEFGHIJKLMNOPQR"),
                                                       QStringLiteral("MouseSerialNumber"));
    }
    // Builds the server's expectation for one request from the test app id and API key, the
    // expected param object and the exact body.
    Server::Expectation expectation(const QJsonObject& param, const QByteArray& body)
    {
        return AiuiStandIn::expectation(QString::fromLatin1(TestServiceSettings::iflytekAppId),
                                        QString::fromLatin1(TestServiceSettings::aiuiApiKey), param, body);
    }
    // The audio case also carries sample_rate and aue, which the text request must leave out.
    static QJsonObject audioParam()
    {
        return {{"scene", "main"},
                {"auth_id", "abcdefghijklmnopqrabcdefghijklmn"},
                {"data_type", "audio"},
                {"sample_rate", "16000"},
                {"aue", "raw"}};
    }
    Result run(const QString& dataType, const QByteArray& content)
    {
        Result r;
        // The callback writes into r by reference, which holds because run waits for it before r
        // goes out of scope.
        RQAIUIRequest::getAIUIWithAIUIWithDataType(dataType, QStringLiteral("main"), content,
                                                   [&r](int code, const QVariant& object) {
                                                       r.code = code;
                                                       r.object = object;
                                                       ++r.calls;
                                                   });
        EXPECT_TRUE(waitUntil([&] { return r.calls > 0; }));
        EXPECT_TRUE(waitForQueued()); // a second answer already on its way would be counted
        return r;
    }
    Server server;
};

} // namespace

TEST_F(RQAIUIRequestTest, SignedAudioRequestYieldsTheDecodableItemsInOrder)
{
    // The length is given because the data holds a zero byte, which a plain C-string constructor
    // would stop at.
    const QByteArray audio("\x01\x02\x03\x00\xff", 5);
    // The code comes as the text "0", and the data mixes a non-object, an item without auth_id and
    // an intent without rc with two good items.
    const QByteArray reply = R"({"code":"0","desc":"success","data":[
        {"sub":"iat","text":"打开浏览器","auth_id":"a","result_id":"1"},
        "not an object",
        {"sub":"nlp","intent":{"rc":0,"service":"app","text":"打开浏览器","answer":{"text":"好的"}},"auth_id":"a","result_id":"2"},
        {"sub":"nlp","intent":{"service":"x"},"auth_id":"a","result_id":"3"},
        {"sub":"tts","result_id":"4"}]})";
    server.expect(
        expectation(audioParam(), audio),
        Server::Reply(Server::Action::Answer, 200, "application/json", reply, Server::Headers(), 0));
    const Result r = run(QStringLiteral("audio"), audio);
    EXPECT_EQ(server.violations().join("|").toStdString(), "");
    EXPECT_EQ(r.calls, 1);
    ASSERT_EQ(r.code, 0);
    const QVariantList items = r.object.toList();
    ASSERT_EQ(items.size(), 3); // the non-object and the item without auth_id are left out
    EXPECT_EQ(items[0].value<std::shared_ptr<RQAIUIDataModel>>()->sub, QStringLiteral("iat"));
    const auto nlp = items[1].value<std::shared_ptr<RQAIUIDataItransModel>>();
    ASSERT_TRUE(nlp && nlp->intent);
    EXPECT_EQ(nlp->intent->answer->text, QStringLiteral("好的"));
    // An intent without rc does not decode: the item stays with its intent empty.
    const auto third = items[2].value<std::shared_ptr<RQAIUIDataItransModel>>();
    ASSERT_TRUE(third);
    EXPECT_FALSE(third->intent);
}

TEST_F(RQAIUIRequestTest, TextRequestLeavesTheAudioParametersOut)
{
    // A 16-letter serial is used as it is, only lowercased, with no padding to 32.
    UserDefaults::standardUserDefaults().setObject(QStringLiteral("ABCDEFGHIJKLMNOP"),
                                                   QStringLiteral("MouseSerialNumber"));
    server.expect(expectation({{"scene", "main"}, {"auth_id", "abcdefghijklmnop"}, {"data_type", "text"}},
                              QByteArray("几点了")),
                  Server::Reply(Server::Action::Answer, 200, "application/json", R"({"code":0,"data":[]})",
                                Server::Headers(), 0));
    const Result r = run(QStringLiteral("text"), QByteArray("几点了"));
    EXPECT_EQ(server.violations().join("|").toStdString(), "");
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.object.toList().isEmpty());
}

// A reply with a nonzero code gives callback code 1 with the reply map as object; a body that is
// not JSON gives code 0 with an empty list. Either way the callback runs exactly once.
TEST_F(RQAIUIRequestTest, RefusalAndTransportFailuresEachCallBackOnce)
{
    const struct
    {
        Server::Reply reply;
        int code;
    } cases[] = {
        {Server::Reply(Server::Action::Answer, 200, "application/json",
                       R"({"code":"10105","desc":"illegal"})", Server::Headers(), 0),
         1},
        {Server::Reply(Server::Action::Answer, 200, "application/json", "garbage{", Server::Headers(), 0), 0},
    };
    for (const auto& c : cases) {
        // The same expectation is registered again for each case, one request each.
        server.expect(expectation(audioParam(), "a"), c.reply);
        const Result r = run(QStringLiteral("audio"), "a");
        EXPECT_EQ(r.calls, 1);
        EXPECT_EQ(r.code, c.code);
        if (c.code == 0) {
            EXPECT_TRUE(r.object.toList().isEmpty());
        } else {
            EXPECT_EQ(r.object.toMap().value("code").toString(), QStringLiteral("10105"));
        }
    }
    EXPECT_EQ(server.violations().join("|").toStdString(), "");
}

TEST(RQAIUIRequestUnitTest, UserIdFromTheSerialNumber)
{
    const struct
    {
        QString serial;
        QString id;
    } cases[] = {
        {QString(), QString()},
        {"ABCDEFGHIJKLMNOPQR", "abcdefghijklmnopqrabcdefghijklmn"},
        {"ABCDEFGHIJKLMNOPQRST", "abcdefghijklmnopqrstabcdefghijkl"},
        {"ABCDEFGHIJKL", "abcdefghijklabcdefghijklmnbvcxza"},
        {"ABCDEFGHIJKLMNOP", "abcdefghijklmnop"},
    };
    // An empty serial gives an empty id, 16 letters stay 16, and the others are padded to 32: 18
    // and 20 letters by repeating their own start, 12 letters by other fixed letters.
    for (const auto& c : cases)
        EXPECT_EQ(RQAIUIRequest::authIdFor(c.serial), c.id) << c.serial.toStdString();
    const QString random = RQAIUIRequest::return32LittleString();
    EXPECT_EQ(random.size(), 32);
    // Lowercase letters and digits only, exactly 32 of them.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-z]{32}$")).match(random).hasMatch());
}
