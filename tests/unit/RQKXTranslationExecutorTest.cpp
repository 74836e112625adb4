/*
 * Runs the translation executor against a local HTTPS server that checks each signed request. The
 * fixture points the kx translate host setting at that server and fixes the system languages, so
 * expectTranslation can predict the exact headers. Each test registers its expectations first,
 * then calls getMachineTranslationWithParam and waits for the single callback. TearDown then
 * requires that the server saw nothing unexpected and that every registered exchange was used.
 * Other tests check the signing text and salt format, refusal when credentials are missing or
 * exposed, and that no secret, signature or salt reaches stderr or the log.
 */
#include "services/translate/RQKXTranslationExecutor.h"
#include "services/net/RQHttpManager.h"
#include "services/net/ServiceSettings.h"
#include "services/support/RQVexoLogManager.h"
#include "services/translate/RQKXTranslationResult.h"
#include "support/StandInHttpsServer.h"
#include "support/StderrCapture.h"
#include "support/TestServiceSettings.h"
#include "support/Wait.h"

#include "platform/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include "support/KxTranslationStandIn.h"
#include "support/RequestCallbackRecorder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Server = StandInHttpsServer;

using Answer = RequestCallbackRecorder;

class RQKXTranslationExecutorTest : public ::testing::Test
{
protected:
    // Runs before each test, so every test starts with the host setting overwritten; the language
    // list set here is what produces the Accept-Language value expected in expectTranslation.
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        TestServiceSettings::write({{"kx/translate_host", server.hostSetting()}});
        UserDefaults::setSystemPreferredLanguages(QStringList{"ja-JP", "en-US"});
    }
    void TearDown() override
    {
        // The violations are joined into the failure message, so a mismatched header or body shows
        // what the server actually received.
        EXPECT_TRUE(server.violations().isEmpty()) << server.violations().join("\n").toStdString();
        // A nonzero count means an expected exchange never took place, for example a request that
        // the executor did not send.
        EXPECT_EQ(server.pendingExchanges(), 0);
    }
    // Waits through the recorder; called after each executor call and before its result fields are
    // read.
    static void settle(const Answer& answer) { answer.expectOneAnswer(); }
    void expectTranslation(const QString& content, qint64 source, qint64 target, const QString& sys,
                           const Server::Reply& reply)
    {
        Server::Expectation e = KxTranslationStandIn::expectation(
            QString::fromLatin1(TestServiceSettings::kxAppKey),
            QString::fromLatin1(TestServiceSettings::kxSecret), content, source, target, sys);
        // The two languages from SetUp become a weighted list, the first at q=1 and the next at
        // q=0.9; the User-Agent must equal what RQHttpManager reports.
        e.headers += {{"User-Agent", RQHttpManager::userAgent().toUtf8()},
                      {"Accept-Language", "ja-JP;q=1, en-US;q=0.9"}};
        server.expect(e, reply);
    }
    // Only the content and the language ids are filled; appKey, salt and sign are left for the
    // executor to set, and the tests read them back afterwards.
    static RQKXTranslationParam param(const QString& content, qint64 source, qint64 target,
                                      const QString& sys)
    {
        RQKXTranslationParam p;
        p.body = std::make_shared<RQKXTranslationBodyParam>();
        p.body->content = content;
        p.body->sourceTid = source;
        p.body->targetTid = target;
        p.sysVer = "1.0.0";
        p.sys = sys;
        p.ver = "1.0";
        return p;
    }

    Server server;
};

} // namespace

TEST_F(RQKXTranslationExecutorTest, SignedRequestAndReplies)
{
    struct Case
    {
        const char* what;
        QString content;
        qint64 source;
        qint64 target;
        Server::Reply reply;
        int code;
        QString translated;
        RQError::Domain domain;
    };
    // The case "service refuses with its code" is a 200 reply whose code is 9001, yet it still
    // succeeds (callback code 0) with an empty text, so only transport and decoding faults give
    // code 1. A null or absent body gives a Decoding error, and a 502 or a stall gives a Transport
    // error.
    const std::vector<Case> cases = {
        {"Chinese and emoji",
         QStringLiteral("你好，世界 😀"),
         0,
         3,
         {Server::Action::Answer, 200, "application/json",
          R"({"body":{"translatedText":"Hello, world"},"code":8000,"msg":"ok"})"},
         0,
         "Hello, world",
         RQError::Domain::None},
        {"service refuses with its code",
         "hi",
         3,
         18,
         {Server::Action::Answer, 200, "text/plain",
          R"({"body":{"translatedText":""},"code":9001,"msg":"x"})"},
         0,
         "",
         RQError::Domain::None},
        {"null body",
         "hi",
         3,
         0,
         {Server::Action::Answer, 200, "application/json", R"({"body":null,"code":8000,"msg":"x"})"},
         1,
         "",
         RQError::Domain::Decoding},
        {"missing body",
         "hi",
         3,
         0,
         {Server::Action::Answer, 200, "application/json", R"({"code":8000,"msg":"x"})"},
         1,
         "",
         RQError::Domain::Decoding},
        {"status 502",
         "hi",
         64,
         27,
         {Server::Action::Answer, 502, "application/json", "{}"},
         1,
         "",
         RQError::Domain::Transport},
        {"stalled", "hi", 2, 3, {Server::Action::Stall}, 1, "", RQError::Domain::Transport},
    };
    // 30 s -> 3 s: long enough for the stalled request to reach the server on a loaded
    // machine before the client gives up.
    RQHttpManager::setTimeoutScaleForTesting(0.1);
    for (const Case& c : cases) {
        // The first case sends iOS and the rest send osx, so both values pass through the server's
        // expectation.
        const QString sys = c.source == 0 ? "iOS" : "osx";
        expectTranslation(c.content, c.source, c.target, sys, c.reply);
        RQKXTranslationParam p = param(c.content, c.source, c.target, sys);
        Answer answer;
        RQKXTranslationExecutor::getMachineTranslationWithParam(p, answer.callback());
        settle(answer);
        // The caller's record now carries the key, salt and signature that were sent.
        EXPECT_EQ(p.body->appKey, TestServiceSettings::kxAppKey);
        // This holds for every case, failures included, so the sign is set before the reply has
        // any effect.
        EXPECT_EQ(p.body->sign.size(), 32);
        EXPECT_EQ(answer.code, c.code) << c.what;
        if (c.code == 0) {
            // On success the object holds the parsed result; on failure it holds an RQError
            // instead.
            auto result = answer.object.value<std::shared_ptr<RQKXTranslationResult>>();
            ASSERT_TRUE(result && result->body) << c.what;
            EXPECT_EQ(result->body->translatedText, c.translated);
        } else {
            EXPECT_EQ(answer.object.value<RQError>().domain(), c.domain) << c.what;
        }
    }
    // Restores the normal timeout so that later tests are not cut short at a tenth of it.
    RQHttpManager::setTimeoutScaleForTesting(1.0);
}

TEST_F(RQKXTranslationExecutorTest, SigningTextJoinsTheMembersInOrder)
{
    RQKXTranslationBodyParam body;
    body.appKey = "K";
    body.content = "文";
    body.salt = "1700000000123";
    body.sourceTid = 0;
    body.targetTid = 3;
    // Worked example: K + 文 + 1700000000123 + 0 + 3 + S, joined in this order with no separators
    // and with the ids written in decimal.
    EXPECT_EQ(RQKXTranslationExecutor::signingText(body, "S"), QStringLiteral("K文170000000012303S"));
    const QString salt = RQKXTranslationExecutor::getCurrentTimes();
    // The salt survives a round trip through toLongLong and QString::number, so it is plain
    // decimal with no leading zeros, spaces or sign; the next two checks place it within the last
    // second of epoch milliseconds.
    EXPECT_EQ(QString::number(salt.toLongLong()), salt);
    EXPECT_LE(salt.toLongLong(), QDateTime::currentMSecsSinceEpoch());
    EXPECT_GE(salt.toLongLong(), QDateTime::currentMSecsSinceEpoch() - 1000);
}

TEST_F(RQKXTranslationExecutorTest, MissingOrExposedCredentialsSendNothing)
{
    struct Case
    {
        const char* what;
        QMap<QString, QString> hosts;
        int mode;
        const char* named;
    };
    const std::vector<Case> cases = {
        {"no translation host", {}, 0600, "[kx] translate_host"},
        {"settings readable by others", {{"kx/translate_host", server.hostSetting()}}, 0644, "[kx] app_key"},
    };
    for (const Case& c : cases) {
        // Each case must be able to print its notice again, so the once-only notice is reset
        // first.
        ServiceSettings::resetInsecureFileNotice();
        TestServiceSettings::write(c.hosts, true, c.mode);
        StderrCapture capture;
        RQKXTranslationParam p = param("hi", 3, 0, "osx");
        Answer answer;
        RQKXTranslationExecutor::getMachineTranslationWithParam(p, answer.callback());
        EXPECT_EQ(answer.calls, 0) << c.what; // never inside the call
        settle(answer);
        // Code 1 arrives later through the event loop, and the server counts no connection because
        // nothing was sent.
        EXPECT_EQ(answer.code, 1) << c.what;
        EXPECT_TRUE(capture.text().contains(c.named)) << c.what << capture.text().constData();
        EXPECT_EQ(server.connections(), 0) << c.what;
    }
}

TEST_F(RQKXTranslationExecutorTest, NoCredentialSignatureOrSaltReachesTheLogs)
{
    // Starts from an empty log so the contains checks see only these three requests.
    RQVexoLogManager::remove();
    StderrCapture capture;
    RQHttpManager::setTimeoutScaleForTesting(0.1); // the stalled request still reaches the server
    expectTranslation("secret-free text", 3, 0, "osx",
                      {Server::Action::Answer, 200, "application/json",
                       R"({"body":{"translatedText":"t"},"code":8000,"msg":"ok"})"});
    // One success, one status 500 and one stall cover the success, error and timeout paths, each
    // of which could log the request.
    expectTranslation("again", 3, 0, "osx", {Server::Action::Answer, 500, "application/json", "{}"});
    expectTranslation("stall", 3, 0, "osx", {Server::Action::Stall});
    QStringList sent;
    for (const char* content : {"secret-free text", "again", "stall"}) {
        RQKXTranslationParam p = param(content, 3, 0, "osx");
        Answer answer;
        RQKXTranslationExecutor::getMachineTranslationWithParam(p, answer.callback());
        settle(answer);
        // The sign and salt that the executor wrote back are collected, so the check also covers
        // values generated at run time and not only the fixed secrets.
        sent << p.body->sign << p.body->salt;
    }
    RQHttpManager::setTimeoutScaleForTesting(1.0);
    const QString err = QString::fromLocal8Bit(capture.text());
    const QString log = RQVexoLogManager::getLog().value_or(QString());
    EXPECT_TRUE(log.contains("kx_POST---")); // the log was written
    // Both stderr and the log file are searched for every configured secret and for every sign and
    // salt that was sent.
    for (const QString& value : TestServiceSettings::secrets() + sent) {
        EXPECT_FALSE(err.contains(value)) << value.toStdString();
        EXPECT_FALSE(log.contains(value)) << value.toStdString();
    }
}
