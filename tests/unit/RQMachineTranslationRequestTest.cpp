/*
 * Drives RQMachineTranslationRequest against a local HTTPS server that the ots_host service
 * setting points to. The server is scripted with the request each test expects and the reply to
 * give, and checks each request against an expectation built from the API key, the secret and the
 * parameters. The success test checks the decoded translation. The failure tests cover service
 * error codes, undecodable replies, dropped, garbled and stalled connections, refused connections,
 * bad certificates and unusable settings. Every case expects the callback exactly once, after the
 * call returns, on the main thread, and no credential in the log.
 */
#include "services/translate/RQMachineTranslationRequest.h"

#include "services/net/RQHttpManager.h"
#include "services/net/RQParamTools.h"
#include "services/translate/RQMachineTranslationResult.h"
#include "support/IflytekTranslationStandIn.h"
#include "support/LogCapture.h"
#include "support/RequestCallbackRecorder.h"
#include "support/StandInHttpsServer.h"
#include "support/TestServiceSettings.h"
#include "support/Wait.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Server = StandInHttpsServer;
using Answer = RequestCallbackRecorder;

// makeParam base64-encodes the text itself, while expectedParam is given the plain text.
RQMachineTranslationParam makeParam(const QString& from, const QString& to, const QString& text)
{
    RQMachineTranslationParam p;
    p.business = std::make_shared<RQMachineTranslationBusinessModel>();
    p.business->from = from;
    p.business->to = to;
    p.data = std::make_shared<RQMachineTranslationDataModel>();
    p.data->text = RQParamTools::base64EncodeString(text);
    return p;
}

QJsonObject expectedParam(const QString& from, const QString& to, const QString& text)
{
    return IflytekTranslationStandIn::param(QString::fromLatin1(TestServiceSettings::iflytekAppId), from, to,
                                            text);
}

// The callback must arrive within the wait. The 50 spin afterwards lets a duplicate call show up
// before calls is checked for exactly one. offMainThread must stay false, so the answer is
// delivered on the main thread.
void settle(const Answer& answer)
{
    EXPECT_TRUE(waitUntil([&]() { return answer.calls > 0; }, 20000));
    spinFor(50);
    EXPECT_EQ(answer.calls, 1);
    EXPECT_FALSE(answer.offMainThread);
}

// Also rejects signature= and api_key= fragments, whatever values follow them.
void expectNoCredentialIn(const QString& log, const char* where)
{
    for (const QString& secret : TestServiceSettings::secrets())
        EXPECT_FALSE(log.contains(secret)) << where << ": the log holds " << secret.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("signature="))) << where;
    EXPECT_FALSE(log.contains(QStringLiteral("api_key="))) << where;
}

class RQMachineTranslationRequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = std::make_unique<Server>();
        start(*server);
    }
    // Every scripted exchange must have been used and nothing recorded as a violation. The timeout
    // scale is static and shared by all tests, so it is reset here in case a test lowered it.
    void TearDown() override
    {
        EXPECT_TRUE(server->violations().isEmpty()) << server->violations().join("\n").toStdString();
        EXPECT_EQ(server->pendingExchanges(), 0);
        RQHttpManager::setTimeoutScaleForTesting(1.0);
    }
    // Static, so a test can start further servers with other certificates. Writing ots_host last
    // points later requests at the server just started.
    static void start(Server& s)
    {
        s.allowHeaders(IflytekTranslationStandIn::allowedHeaders());
        ASSERT_TRUE(s.start());
        TestServiceSettings::write({{QStringLiteral("iflytek/ots_host"), s.hostSetting()}});
    }
    Server::Expectation expectation(const QJsonObject& param) const
    {
        return IflytekTranslationStandIn::expectation(
            QString::fromLatin1(TestServiceSettings::iflytekApiKey),
            QString::fromLatin1(TestServiceSettings::iflytekApiSecret), param);
    }

    std::unique_ptr<Server> server;
};

} // namespace

TEST_F(RQMachineTranslationRequestTest, SignedRequestGivesTheDecodedTranslation)
{
    // Texts whose JSON needs escaping and whose UTF-8 is more than ASCII: the digest must
    // cover the very bytes sent.
    const QString text = QStringLiteral("你好，\"世界\" / 😀\n");
    server->expect(expectation(expectedParam(QStringLiteral("cn"), QStringLiteral("en"), text)),
                   IflytekTranslationStandIn::reply(
                       IflytekTranslationStandIn::result(text, QStringLiteral("Hello, \"world\""))));
    LogCapture log;
    RQMachineTranslationParam p = makeParam(QStringLiteral("cn"), QStringLiteral("en"), text);
    Answer answer;
    RQMachineTranslationRequest::getMachineTranslationWithParam(p, answer.callback());
    // calls is still zero right after the call, so the answer is never delivered inside
    // getMachineTranslationWithParam.
    EXPECT_EQ(answer.calls, 0);
    settle(answer);
    ASSERT_EQ(answer.code, 0) << answer.object.value<RQError>().description().toStdString();
    const auto result = answer.object.value<std::shared_ptr<RQMachineTranslationResult>>();
    ASSERT_TRUE(result && result->data && result->data->result && result->data->result->trans_result);
    EXPECT_EQ(result->data->result->trans_result->src, text);
    EXPECT_EQ(result->data->result->trans_result->dst, QStringLiteral("Hello, \"world\""));
    EXPECT_EQ(result->sid, QStringLiteral("its000a1b2c@dx18f"));
    // The request fills p.common on the caller's own param, including the app id read from the
    // settings.
    EXPECT_EQ(p.common->app_id, QString::fromLatin1(TestServiceSettings::iflytekAppId));
    expectNoCredentialIn(log.text(), "success");
}

TEST_F(RQMachineTranslationRequestTest, DateHasNoBlankAfterTheComma)
{
    const QDateTime t(QDate(2024, 3, 5), QTime(9, 4, 5), Qt::UTC);
    // 09:04:05 UTC is 17:04:05 in Shanghai at UTC+8. timeText converts back to GMT, so both calls
    // give the same text, with English day and month names and no space after the comma.
    EXPECT_EQ(RQMachineTranslationRequest::timeText(t), QStringLiteral("Tue,05 Mar 2024 09:04:05 GMT"));
    // The time is given in GMT whatever zone it comes in.
    EXPECT_EQ(RQMachineTranslationRequest::timeText(t.toTimeZone(QTimeZone("Asia/Shanghai"))),
              QStringLiteral("Tue,05 Mar 2024 09:04:05 GMT"));
    // The signing text joins host, date, request line and digest with newlines, in that order,
    // with no trailing newline.
    EXPECT_EQ(RQMachineTranslationRequest::signingText(QStringLiteral("h:1"), QStringLiteral("D"),
                                                       QStringLiteral("SHA-256=x")),
              QStringLiteral("host: h:1\ndate: D\nPOST /v2/ots HTTP/1.1\ndigest: SHA-256=x"));
}

TEST_F(RQMachineTranslationRequestTest, EveryFailureAnswersOnceWithCodeOne)
{
    QJsonObject noSid = IflytekTranslationStandIn::result(QStringLiteral("你好"), QStringLiteral("Hello"));
    noSid.remove(QStringLiteral("sid"));
    struct Case
    {
        const char* what;
        Server::Reply reply;
        // Qt sends a request again when the connection drops before any reply.
        bool resent;
        // What the callback's object is: the service's reply (its code), or an RQError.
        int serviceCode;
        RQError::Domain domain;
    };
    // The decoding case must name its domain exactly; the transport cases are only checked for any
    // domain but None.
    const std::vector<Case> cases = {
        {"no sid", IflytekTranslationStandIn::reply(noSid), false, 0, RQError::Domain::Decoding},
        {"code 10105",
         IflytekTranslationStandIn::reply({{"code", 10105}, {"message", "illegal access"}, {"sid", "x"}}),
         false, 10105, RQError::Domain::None},
        {"HTML page",
         Server::Reply(Server::Action::Answer, 502, "text/html",
                       "<html><body><h1>502 Bad Gateway</h1></body></html>"),
         false, 0, RQError::Domain::Transport},
        {"closed", Server::Reply(Server::Action::Close), true, 0, RQError::Domain::Transport},
        {"garbage", Server::Reply(Server::Action::Garbage), true, 0, RQError::Domain::Transport},
        {"closed mid-body",
         Server::Reply(Server::Action::CloseMidBody, 200, "application/json", R"({"code":0,"data":{)"), true,
         0, RQError::Domain::Transport},
        {"stalled", Server::Reply(Server::Action::Stall), false, 0, RQError::Domain::Transport},
    };
    // Shrinks the request timeouts so the stalled case fails quickly; TearDown restores the scale.
    RQHttpManager::setTimeoutScaleForTesting(0.05);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Server::Expectation e =
            expectation(expectedParam(QStringLiteral("en"), QStringLiteral("cn"), QStringLiteral("hi")));
        // Resent cases may reach the server more than once, so their reply is scripted for every
        // attempt.
        if (c.resent)
            server->expectRepeatedly(e, c.reply);
        else
            server->expect(e, c.reply);
        LogCapture log;
        RQMachineTranslationParam p =
            makeParam(QStringLiteral("en"), QStringLiteral("cn"), QStringLiteral("hi"));
        Answer answer;
        RQMachineTranslationRequest::getMachineTranslationWithParam(p, answer.callback());
        settle(answer);
        EXPECT_EQ(answer.code, 1);
        // A service error answers with the reply decoded to a map; every other failure answers
        // with an RQError.
        if (c.serviceCode) {
            EXPECT_EQ(answer.object.toMap().value(QStringLiteral("code")).toInt(), c.serviceCode);
        } else {
            ASSERT_EQ(answer.object.metaType(), QMetaType::fromType<RQError>());
            if (c.domain == RQError::Domain::Decoding)
                EXPECT_EQ(answer.object.value<RQError>().domain(), c.domain);
            else
                EXPECT_NE(answer.object.value<RQError>().domain(), RQError::Domain::None);
        }
        expectNoCredentialIn(log.text(), c.what);
        // Clears the script so each case starts with none.
        server->clearScript();
    }
}

TEST_F(RQMachineTranslationRequestTest, RefusedConnectionAndUntrustedServersFail)
{
    // A port nobody listens on.
    QTcpServer closed;
    // Port 0 lets the system pick a free port. Closing the listener at once leaves a port that
    // nothing listens on, so the connection is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    TestServiceSettings::write(
        {{QStringLiteral("iflytek/ots_host"), QStringLiteral("127.0.0.1:%1").arg(port)}});
    {
        Answer answer;
        RQMachineTranslationParam p =
            makeParam(QStringLiteral("en"), QStringLiteral("cn"), QStringLiteral("hi"));
        RQMachineTranslationRequest::getMachineTranslationWithParam(p, answer.callback());
        settle(answer);
        EXPECT_EQ(answer.code, 1);
        EXPECT_EQ(answer.object.value<RQError>().domain(), RQError::Domain::Transport);
    }
    // Both servers fail the TLS handshake, one on its host name and one on its issuer. No request
    // reaches them, and at least one failed handshake is counted.
    for (const auto certificate :
         {TestCertificates::Server::WrongHost, TestCertificates::Server::UntrustedCa}) {
        Server other(certificate);
        start(other);
        Answer answer;
        RQMachineTranslationParam p =
            makeParam(QStringLiteral("en"), QStringLiteral("cn"), QStringLiteral("hi"));
        RQMachineTranslationRequest::getMachineTranslationWithParam(p, answer.callback());
        settle(answer);
        EXPECT_EQ(answer.code, 1);
        EXPECT_EQ(answer.object.value<RQError>().domain(), RQError::Domain::Transport);
        EXPECT_TRUE(other.requests().isEmpty());
        EXPECT_GE(other.failedHandshakes(), 1);
    }
}

TEST_F(RQMachineTranslationRequestTest, MissingSettingsSendNothing)
{
    // mode is the settings file's permission: 0600 for the owner only, 0644 also readable by group
    // and others. named is the entry the log must name: the host when none is set, the app id when
    // the file is too open.
    const struct
    {
        const char* what;
        QMap<QString, QString> hosts;
        int mode;
        const char* named;
    } cases[] = {
        {"no host", {}, 0600, "[iflytek] ots_host"},
        {"settings readable by others",
         {{"iflytek/ots_host", server->hostSetting()}},
         0644,
         "[iflytek] app_id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestServiceSettings::write(c.hosts, true, c.mode);
        LogCapture log;
        Answer answer;
        RQMachineTranslationParam p =
            makeParam(QStringLiteral("en"), QStringLiteral("cn"), QStringLiteral("hi"));
        RQMachineTranslationRequest::getMachineTranslationWithParam(p, answer.callback());
        // Even a failure found before anything is sent is answered only after the call returns.
        EXPECT_EQ(answer.calls, 0);
        settle(answer);
        EXPECT_EQ(answer.code, 1);
        EXPECT_FALSE(log.linesWith(QString::fromLatin1(c.named)).isEmpty()) << log.text().toStdString();
    }
    // No case may send anything to the running server.
    EXPECT_TRUE(server->requests().isEmpty());
}
