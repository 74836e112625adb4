/*
 * Runs RQCommonExecutor's version, country and address lookups against a local HTTPS server. The
 * server checks each request against a scripted expectation and plays back a scripted reply. SetUp
 * points all three host settings at that server and fixes the preferred language, so every request
 * must carry the same User-Agent and Accept-Language headers. TearDown fails the test if a request
 * broke an expectation or a scripted exchange went unused. Each result reaches a
 * RequestCallbackRecorder as a numeric code plus a QVariant object, and settle waits for it before
 * any checks run.
 */
#include "services/net/RQCommonExecutor.h"
#include "services/net/RQCountriesCodeResult.h"
#include "services/net/RQHttpManager.h"
#include "support/StandInHttpsServer.h"
#include "support/StderrCapture.h"
#include "support/TestServiceSettings.h"
#include "support/Wait.h"

#include "platform/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QThread>

#include "support/RequestCallbackRecorder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Server = StandInHttpsServer;

using Answer = RequestCallbackRecorder;

class RQCommonExecutorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The host settings below take the server's address from hostSetting(), so the server must
        // be listening first.
        ASSERT_TRUE(server.start());
        TestServiceSettings::write({{"product/country_host", server.hostSetting()},
                                    {"product/version_host", server.hostSetting()},
                                    {"kx/stt_lookup_host", server.hostSetting()}});
        // This language list is why expectation() requires the header "Accept-Language:
        // zh-Hans-CN;q=1".
        UserDefaults::setSystemPreferredLanguages(QStringList{"zh-Hans-CN"});
    }
    void TearDown() override
    {
        // The server collects violations rather than failing at once, so they are reported here,
        // after the test body has finished.
        EXPECT_TRUE(server.violations().isEmpty()) << server.violations().join("\n").toStdString();
        EXPECT_EQ(server.pendingExchanges(), 0);
    }
    static void settle(const Answer& answer) { answer.expectOneAnswer(); }
    // Builds the request shape each lookup must send: the given method and target, the shared
    // User-Agent and Accept-Language headers, and four headers that must be absent. Callers add
    // the body and, per endpoint, a Content-Type rule.
    Server::Expectation expectation(const char* method, const char* target) const
    {
        Server::Expectation e;
        e.method = method;
        e.target = target;
        e.headers = {{"User-Agent", RQHttpManager::userAgent().toUtf8()},
                     {"Accept-Language", "zh-Hans-CN;q=1"}};
        e.absent = {"Accept", "Cache-Control", "Authorization", "Cookie"};
        return e;
    }
    // From these fields the server expects the JSON body
    // {"sys":"qpz","sysVer":"1.0.0","ver":"1.0"}.
    static RQCountriesCodeParam countryParam()
    {
        RQCountriesCodeParam param;
        param.sysVer = "1.0.0";
        param.sys = "qpz";
        param.ver = "1.0";
        return param;
    }

    Server server;
};

const char* versionPath = "/api/admin/product/Product/get_product_update?fr_id=7";

} // namespace

TEST_F(RQCommonExecutorTest, VersionReplyIsHandedOnAsItCame)
{
    struct Case
    {
        const char* what;
        Server::Reply reply;
        int code;
    };
    // Code 0 means the body was handed on, whether or not it decodes to a dictionary. Code 1
    // covers both a non-2xx status and an unreadable reply, each with the fixed failure text
    // checked below.
    const std::vector<Case> cases = {
        {"dictionary",
         {Server::Action::Answer, 200, "application/json", R"({"data":{"ver":"1.2","url":"u"}})"},
         0},
        {"not a dictionary", {Server::Action::Answer, 200, "text/html", R"(["x"])"}, 0},
        {"status 503", {Server::Action::Answer, 503, "application/json", R"({"data":{}})"}, 1},
        {"garbage", {Server::Action::Garbage}, 1},
    };
    const QString endpoint = "https://" + server.hostSetting() + versionPath;
    for (const Case& c : cases) {
        Server::Expectation e = expectation("POST", versionPath);
        // The version request is a POST with an empty body and no Content-Type header.
        e.absent.append("Content-Type");
        e.body = QByteArray();
        if (c.reply.action == Server::Action::Garbage)
            server.expectRepeatedly(e, c.reply); // the client sends a dropped request again
        else
            server.expect(e, c.reply);
        Answer answer;
        RQCommonExecutor::getVersionDataWithEndpoint(endpoint, answer.callback());
        settle(answer);
        // Drops the rest of the script, so the garbage case's repeated expectation cannot answer
        // the next case's request.
        server.clearScript();
        EXPECT_EQ(answer.code, c.code) << c.what;
        if (c.code == 1) {
            EXPECT_EQ(answer.object.toString(), QStringLiteral("请求失败")) << c.what;
        }
    }
}

TEST_F(RQCommonExecutorTest, VersionDictionaryKeepsItsMembers)
{
    Server::Expectation e = expectation("POST", versionPath);
    e.body = QByteArray();
    server.expect(e,
                  {Server::Action::Answer, 200, "application/json", R"({"data":{"ver":"1.2","url":"u"}})"});
    Answer answer;
    RQCommonExecutor::getVersionDataWithEndpoint("https://" + server.hostSetting() + versionPath,
                                                 answer.callback());
    settle(answer);
    ASSERT_EQ(answer.code, 0);
    // A successful reply reaches the callback as nested maps, so data.ver is still readable.
    EXPECT_EQ(answer.object.toMap().value("data").toMap().value("ver").toString(), "1.2");
}

TEST_F(RQCommonExecutorTest, CountryLookupTellsMisfitFromFailure)
{
    struct Case
    {
        const char* what;
        Server::Reply reply;
        int code;
        const char* errorMember;
    };
    // Code 0 is a decoded RQCountriesCodeResult. Code 1 is a reply that arrived but did not fit
    // the model; its RQError names the failing member, such as body.lat. Code 2 is a transport
    // failure, which here includes a 500 status and a non-JSON content type. An unknown member
    // such as extra does not stop decoding.
    const std::vector<Case> cases = {
        {"complete",
         {Server::Action::Answer, 200, "application/json",
          R"({"body":{"countryCode":"CN","lat":39.9,"lon":116.4},"code":0,"msg":"ok","extra":{"a":1}})"},
         0,
         ""},
        {"lat missing",
         {Server::Action::Answer, 200, "application/json",
          R"({"body":{"countryCode":"CN","lon":1},"code":0,"msg":"ok"})"},
         1,
         "body.lat"},
        {"body null",
         {Server::Action::Answer, 200, "application/json", R"({"body":null,"code":500,"msg":"no"})"},
         1,
         "body"},
        {"status 500", {Server::Action::Answer, 500, "application/json", "{}"}, 2, ""},
        {"wrong content type", {Server::Action::Answer, 200, "application/xml", "{}"}, 2, ""},
    };
    for (const Case& c : cases) {
        Server::Expectation e = expectation("POST", "/lumo-biz-app/ips/getIpInfo");
        // Unlike the version request, the country request sends a JSON body and must say so in
        // Content-Type.
        e.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        e.body = QByteArray(R"({"sys":"qpz","sysVer":"1.0.0","ver":"1.0"})");
        server.expect(e, c.reply);
        Answer answer;
        RQCommonExecutor::getCountriesCodeWithEndpoint(countryParam(), answer.callback());
        settle(answer);
        EXPECT_EQ(answer.code, c.code) << c.what;
        if (c.code == 0) {
            auto result = answer.object.value<std::shared_ptr<RQCountriesCodeResult>>();
            ASSERT_TRUE(result && result->body) << c.what;
            EXPECT_EQ(result->body->countryCode, "CN");
            EXPECT_FLOAT_EQ(result->body->lat, 39.9f);
        } else {
            const RQError error = answer.object.value<RQError>();
            EXPECT_EQ(error.domain(), c.code == 1 ? RQError::Domain::Decoding : RQError::Domain::Transport)
                << c.what;
            if (c.code == 1) {
                EXPECT_EQ(error.member(), QString::fromLatin1(c.errorMember)) << c.what;
            }
        }
    }
}

TEST_F(RQCommonExecutorTest, AddressListIsSplitAtEveryComma)
{
    struct Case
    {
        const char* what;
        Server::Reply reply;
        int code;
        QVariant expected;
    };
    // The body is split at every comma with no trimming, so "h:1," gives two items, the second
    // empty, and spaces around items stay. The content type is not checked. An empty or non-UTF-8
    // body gives code 1 with a no-data text. A 404 or a connection closed mid-body gives code 1
    // with the failure text.
    const std::vector<Case> cases = {
        {"two",
         {Server::Action::Answer, 200, "text/plain", "10.0.0.1:8080,10.0.0.2:9090"},
         0,
         QStringList{"10.0.0.1:8080", "10.0.0.2:9090"}},
        {"one", {Server::Action::Answer, 200, "application/octet-stream", "h:1"}, 0, QStringList{"h:1"}},
        {"trailing comma", {Server::Action::Answer, 200, "text/plain", "h:1,"}, 0, QStringList{"h:1", ""}},
        {"spaces kept",
         {Server::Action::Answer, 200, "text/plain", " h:1 , g:2"},
         0,
         QStringList{" h:1 ", " g:2"}},
        {"empty body", {Server::Action::Answer, 200, "text/plain", ""}, 1, QStringLiteral("无数据返回")},
        {"not UTF-8",
         {Server::Action::Answer, 200, "text/plain", "h\xff\xfe:1"},
         1,
         QStringLiteral("无数据返回")},
        {"status 404", {Server::Action::Answer, 404, "text/plain", "h:1"}, 1, QStringLiteral("请求失败")},
        {"closed mid body",
         {Server::Action::CloseMidBody, 200, "text/plain", "h:1,g:2"},
         1,
         QStringLiteral("请求失败")},
    };
    for (const Case& c : cases) {
        Server::Expectation e = expectation("GET", "/websocket");
        e.absent.append("Content-Type");
        e.body = QByteArray();
        server.expect(e, c.reply);
        Answer answer;
        RQCommonExecutor::getKXWebsocketURLWithCallBack(answer.callback());
        settle(answer);
        EXPECT_EQ(answer.code, c.code) << c.what;
        EXPECT_EQ(answer.object, c.expected) << c.what;
    }
}

TEST_F(RQCommonExecutorTest, LookupsOfDifferentDecodingOverlap)
{
    // The country lookup (JSON) is answered after the address lookup (raw) was issued.
    Server::Expectation country = expectation("POST", "/lumo-biz-app/ips/getIpInfo");
    country.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    server.expect(country, {Server::Action::Answer,
                            200,
                            "application/json",
                            R"({"body":{"countryCode":"JP","lat":1,"lon":2},"code":0,"msg":""})",
                            {},
                            400});
    server.expect(expectation("GET", "/websocket"), {Server::Action::Answer, 200, "application/json", "a:1"});
    Answer countryAnswer, addressAnswer;
    RQCommonExecutor::getCountriesCodeWithEndpoint(countryParam(), countryAnswer.callback());
    // Waiting until the server holds the country request means the address request is issued while
    // the country lookup is still open.
    ASSERT_TRUE(waitUntil([&]() { return server.requests().size() == 1; }));
    RQCommonExecutor::getKXWebsocketURLWithCallBack(addressAnswer.callback());
    // The address answer is settled first, which shows it is not held back behind the pending
    // country reply.
    settle(addressAnswer);
    settle(countryAnswer);
    EXPECT_EQ(addressAnswer.object, QVariant(QStringList{"a:1"}));
    ASSERT_EQ(countryAnswer.code, 0);
    EXPECT_EQ(countryAnswer.object.value<std::shared_ptr<RQCountriesCodeResult>>()->body->countryCode, "JP");
}

TEST_F(RQCommonExecutorTest, EmptyHostFailsAtOnceNamingTheSetting)
{
    // Writing no settings leaves every host empty, so both lookups must fail before any connection
    // is made.
    TestServiceSettings::write({});
    StderrCapture capture;
    Answer country, address;
    RQCommonExecutor::getCountriesCodeWithEndpoint(countryParam(), country.callback());
    RQCommonExecutor::getKXWebsocketURLWithCallBack(address.callback());
    settle(country);
    settle(address);
    // The two lookups report an empty host differently: the country lookup with transport code 2,
    // the address lookup with code 1 and the failure text. Each also writes the missing setting's
    // section and key to stderr.
    EXPECT_EQ(country.code, 2);
    EXPECT_EQ(address.code, 1);
    EXPECT_EQ(address.object.toString(), QStringLiteral("请求失败"));
    const QByteArray err = capture.text();
    EXPECT_TRUE(err.contains("[product] country_host")) << err.constData();
    EXPECT_TRUE(err.contains("[kx] stt_lookup_host")) << err.constData();
    // Zero connections shows that both failures came before any network step.
    EXPECT_EQ(server.connections(), 0);
}
