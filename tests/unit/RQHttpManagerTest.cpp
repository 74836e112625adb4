#include "services/net/RQHttpManager.h"
#include "services/net/ServiceSettings.h"
#include "services/support/RQVexoLogManager.h"
#include "support/StandInHttpsServer.h"
#include "support/TestServiceSettings.h"
#include "support/Wait.h"

#include "platform/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Server = StandInHttpsServer;

// Counts the callbacks of one request and checks they run on the main thread.
struct Outcome
{
    int successes = 0;
    int failures = 0;
    // Set by any callback that runs on a thread other than the application's and never cleared, so
    // one stray call is enough.
    bool offMainThread = false;
    // Last value given to a success callback or to either onReply callback; POSTBODY passes its
    // failure payload here too.
    QVariant reply;
    // Only onFailure fills this; it stays default-constructed for POSTBODY requests.
    RQError error;

    int calls() const { return successes + failures; }
    void note()
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            offMainThread = true;
    }
    // The lambdas capture this, so each Outcome must live until settle returns. The vectors of
    // Outcomes are sized before any callback is taken, so no reallocation moves them.
    RQHttpManager::SuccessCallback onSuccess()
    {
        return [this](const QVariant& value) {
            note();
            ++successes;
            reply = value;
        };
    }
    RQHttpManager::FailureCallback onFailure()
    {
        return [this](const RQError& value) {
            note();
            ++failures;
            error = value;
        };
    }
    // POSTBODY takes the same callback type for both outcomes, so the flag picks which counter is
    // bumped, while the value lands in reply either way.
    RQHttpManager::ReplyCallback onReply(bool success)
    {
        return [this, success](const QVariant& value) {
            note();
            ++(success ? successes : failures);
            reply = value;
        };
    }
};

class RQHttpManagerTest : public ::testing::Test
{
protected:
    // Serializers and the timeout scale are static and some tests change them, so each test starts
    // from JSON both ways and unscaled timeouts. The two languages produce the Accept-Language
    // header that expectPost requires.
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        TestServiceSettings::write({});
        UserDefaults::setSystemPreferredLanguages(QStringList{"en-GB", "zh-Hans-CN"});
        RQHttpManager::setResponseSerializer(RQHttpManager::JSONResponse);
        RQHttpManager::setRequestSerializer(RQHttpManager::JSONRequest);
        RQHttpManager::setTimeoutScaleForTesting(1.0);
    }
    void TearDown() override
    {
        EXPECT_TRUE(server.violations().isEmpty()) << server.violations().join("\n").toStdString();
        // The stall test can stop at an assertion before it resets the scale, so the scale is
        // restored here as well.
        RQHttpManager::setTimeoutScaleForTesting(1.0);
    }
    QString url(const char* path) const { return "https://" + server.hostSetting() + path; }

    // Waits until the request has called back once and a second call already on its
    // way has been handled.
    static void settle(const Outcome& outcome)
    {
        EXPECT_TRUE(waitUntil([&]() { return outcome.calls() > 0; }));
        // Drains queued events so that a second callback already on its way is counted before the
        // check below.
        EXPECT_TRUE(waitForQueued());
        // Exactly one callback: a repeat, or a success followed by a failure, fails here.
        EXPECT_EQ(outcome.calls(), 1);
        EXPECT_FALSE(outcome.offMainThread);
    }

    // Base expectation: a POST to path with the default User-Agent and the Accept-Language that
    // SetUp's languages produce, en-GB at 1 and zh-Hans-CN at 0.9. Callers adjust the method,
    // headers, absent list or body.
    Server::Expectation expectPost(const char* path) const
    {
        Server::Expectation e;
        e.method = "POST";
        e.target = path;
        e.headers = {{"User-Agent", RQHttpManager::userAgent().toUtf8()},
                     {"Accept-Language", "en-GB;q=1, zh-Hans-CN;q=0.9"}};
        return e;
    }

    Server server;
};

} // namespace

TEST_F(RQHttpManagerTest, GetSendsDefaultHeadersAndQuery)
{
    // Query keys come out as a then b, and the space in the value is percent-encoded as %20.
    Server::Expectation e = expectPost("/v1/items?a=1&b=x%20y");
    e.method = "GET";
    // A GET with parameters still carries no body, Content-Type or Accept.
    e.absent = {"Content-Type", "Accept"};
    e.body = QByteArray();
    server.expect(e, {Server::Action::Answer, 200, "application/json", R"({"ok":[1,2]})", {}});
    Outcome outcome;
    RQHttpManager::GET(url("/v1/items"), QJsonObject{{"a", 1}, {"b", "x y"}}, outcome.onSuccess(),
                       outcome.onFailure());
    settle(outcome);
    EXPECT_EQ(outcome.successes, 1);
    EXPECT_EQ(outcome.reply.toMap().value("ok").toList().size(), 2);
}

TEST_F(RQHttpManagerTest, PostBodyAndContentTypeRules)
{
    // With parameters: a compact JSON body; without: no body and no Content-Type.
    Server::Expectation withBody = expectPost("/p");
    withBody.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    // Compact JSON: no spaces, keys sorted with n before s, and the non-ASCII character sent as
    // UTF-8 bytes rather than escaped.
    withBody.body = QByteArray(R"({"n":5,"s":"中"})");
    server.expect(withBody, {Server::Action::Answer, 200, "application/json", "{}", {}});
    Server::Expectation bare = expectPost("/p");
    bare.absent = {"Content-Type"};
    bare.body = QByteArray();
    server.expect(bare, {Server::Action::Answer, 200, "application/json", "[]", {}});
    Outcome first, second;
    RQHttpManager::POST(url("/p"), QJsonObject{{"n", 5}, {"s", "中"}}, first.onSuccess(), first.onFailure());
    // Each POST is settled before the next one is sent, so the requests meet their expectations in
    // turn.
    settle(first);
    // No parameters means no body at all, not an empty JSON object.
    RQHttpManager::POST(url("/p"), std::nullopt, second.onSuccess(), second.onFailure());
    settle(second);
    EXPECT_EQ(first.successes + second.successes, 2);

    // Form encoding when chosen.
    RQHttpManager::setRequestSerializer(RQHttpManager::FormRequest);
    Server::Expectation form = expectPost("/p");
    form.headers.append(
        qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
    // Form fields follow key order, a before n, and the ampersand inside a value is escaped as %26
    // so it cannot split a field.
    form.body = QByteArray("a=b%26c&n=5");
    server.expect(form, {Server::Action::Answer, 200, "application/json", "{}", {}});
    Outcome third;
    // The static serializer stays on form encoding until the end of this test; SetUp sets JSON
    // again before the next one.
    RQHttpManager::POST(url("/p"), QJsonObject{{"n", 5}, {"a", "b&c"}}, third.onSuccess(), third.onFailure());
    settle(third);
    EXPECT_EQ(third.successes, 1);
}

TEST_F(RQHttpManagerTest, ReplyStatusAndContentTypeDecideSuccess)
{
    struct Case
    {
        const char* what;
        int status;
        QByteArray type;
        QByteArray body;
        bool success;
    };
    // Success needs a 2xx status, an accepted type (text/html counts) and a body that parses as
    // JSON; a 404 with valid JSON still fails.
    const std::vector<Case> cases = {
        {"JSON served as text/html", 200, "text/html", R"({"a":1})", true},
        {"JSON with charset", 201, "application/json; charset=utf-8", R"({"a":1})", true},
        {"unaccepted type", 200, "image/png", R"({"a":1})", false},
        {"no type", 200, "", R"({"a":1})", false},
        {"404 with a JSON body", 404, "application/json", R"({"a":1})", false},
        {"500", 500, "application/json", "{}", false},
        {"not JSON", 200, "application/json", "<html>", false},
    };
    // Each case goes through three entry points. kx_POST sends a JSON body with Accept and a utf-8
    // Content-Type, while plain POST without parameters sends neither, and neither of the two sets
    // Cache-Control.
    enum Entry { Get, Post, KxPost };
    for (const Case& c : cases) {
        for (Entry entry : {Get, Post, KxPost}) {
            Server::Expectation e = expectPost("/r");
            if (entry == Get) {
                e.method = "GET";
            } else if (entry == KxPost) {
                e.headers.append(qMakePair(QByteArray("Accept"), QByteArray("application/json")));
                e.headers.append(
                    qMakePair(QByteArray("Content-Type"), QByteArray("application/json;charset=utf-8")));
                e.absent = {"Cache-Control"};
                e.body = QByteArray(R"({"k":1})");
            } else {
                e.absent = {"Content-Type", "Accept", "Cache-Control"};
            }
            server.expect(e, {Server::Action::Answer, c.status, c.type, c.body, {}});
            Outcome outcome;
            if (entry == Get)
                RQHttpManager::GET(url("/r"), std::nullopt, outcome.onSuccess(), outcome.onFailure());
            else if (entry == Post)
                RQHttpManager::POST(url("/r"), std::nullopt, outcome.onSuccess(), outcome.onFailure());
            else
                RQHttpManager::kx_POST(url("/r"), QJsonObject{{"k", 1}}, outcome.onSuccess(),
                                       outcome.onFailure());
            settle(outcome);
            EXPECT_EQ(outcome.successes, c.success ? 1 : 0) << c.what << " entry " << entry;
            // On failure the error must come from a domain other than None.
            if (c.success)
                EXPECT_EQ(outcome.reply.toMap().value("a").toInt(), 1) << c.what;
            else
                EXPECT_EQ(outcome.error.domain() == RQError::Domain::None, false) << c.what;
        }
    }
}

TEST_F(RQHttpManagerTest, PostBodyCodeDecidesSuccess)
{
    struct Case
    {
        const char* what;
        Server::Action action;
        int status;
        QByteArray type;
        QByteArray body;
        bool success;
    };
    // For POSTBODY the code field of a JSON object decides: a missing code, 0 or "0" succeeds and
    // any other value fails, even over the status, so a 404 with code 0 succeeds. Lists, empty
    // bodies and form-encoded with charset pass; connection faults, non-JSON and unaccepted types
    // fail.
    const std::vector<Case> cases = {
        {"code number 0", Server::Action::Answer, 200, "application/json", R"({"code":0,"data":[]})", true},
        {"code text 0", Server::Action::Answer, 200, "application/json", R"({"code":"0"})", true},
        {"no code", Server::Action::Answer, 200, "application/json", R"({"desc":"x"})", true},
        {"a list", Server::Action::Answer, 200, "application/json", "[1]", true},
        {"form-encoded type", Server::Action::Answer, 200, "application/x-www-form-urlencoded; charset=UTF-8",
         R"({"code":"0"})", true},
        {"empty body", Server::Action::Answer, 200, "application/json", "", true},
        {"code 10105", Server::Action::Answer, 200, "application/json", R"({"code":"10105","desc":"no"})",
         false},
        {"code number 5", Server::Action::Answer, 200, "application/json", R"({"code":5})", false},
        {"404 code 0", Server::Action::Answer, 404, "application/json", R"({"code":0})", true},
        {"404 code 1", Server::Action::Answer, 404, "application/json", R"({"code":1})", false},
        {"not JSON", Server::Action::Answer, 200, "application/json", "<html>", false},
        {"unaccepted type", Server::Action::Answer, 200, "image/png", R"({"code":0})", false},
        {"closed", Server::Action::Close, 200, "", "", false},
        {"garbage", Server::Action::Garbage, 200, "", "", false},
        {"closed mid body", Server::Action::CloseMidBody, 200, "application/json", R"({"code":0,"x":"yyyy"})",
         false},
    };
    // The explicit length of 13 keeps the embedded zero byte, where a C-string constructor would
    // stop.
    const QByteArray body("\x00\x01raw audio\xff", 13);
    for (const Case& c : cases) {
        Server::Expectation e = expectPost("/v2/aiui");
        e.headers.append(qMakePair(QByteArray("X-Appid"), QByteArray("app")));
        e.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")));
        e.body = body;
        // The client sends a request again when the connection drops before a reply.
        if (c.action == Server::Action::Close || c.action == Server::Action::Garbage)
            server.expectRepeatedly(e, {c.action, c.status, c.type, c.body});
        else
            server.expect(e, {c.action, c.status, c.type, c.body});
        Outcome outcome;
        RQHttpManager::POSTBODY(url("/v2/aiui"), body,
                                {{"X-Appid", "app"}, {"Content-Type", "application/octet-stream"}},
                                outcome.onReply(true), outcome.onReply(false));
        settle(outcome);
        // Removes the repeated expectation left by the close and garbage cases, so the next case
        // starts from an empty script.
        server.clearScript();
        EXPECT_EQ(outcome.successes, c.success ? 1 : 0) << c.what;
        // An answered JSON failure hands the decoded object to the failure callback. Its code is
        // compared as text because the body gives it as a number or as a string.
        if (!c.success && c.action == Server::Action::Answer && c.type == "application/json" &&
            c.body.startsWith("{\"code")) {
            EXPECT_EQ(outcome.reply.toMap().value("code").toString(),
                      QJsonDocument::fromJson(c.body)["code"].toVariant().toString())
                << c.what;
        }
    }
}

TEST_F(RQHttpManagerTest, StalledServerFailsOnceAfterTheTimeOut)
{
    // 30 s -> 3 s, 60 s -> 6 s: long enough for the request to reach the server on a
    // loaded machine before the client gives up.
    RQHttpManager::setTimeoutScaleForTesting(0.1);
    enum Entry { Get, Post, KxPost, PostBody };
    for (Entry entry : {Get, Post, KxPost, PostBody}) {
        Server::Expectation e = expectPost("/slow");
        e.headers.clear();
        // Required headers are cleared and these headers allowed, so one expectation fits all four
        // entry points.
        server.allowHeaders({"Content-Type", "Accept", "Cache-Control", "Pragma"});
        if (entry == Get)
            e.method = "GET";
        // The server takes the request and never answers, so only the client's timeout can end it.
        server.expect(e, {Server::Action::Stall, 200, "", "", {}});
        Outcome outcome;
        QElapsedTimer clock;
        clock.start();
        if (entry == Get)
            RQHttpManager::GET(url("/slow"), std::nullopt, outcome.onSuccess(), outcome.onFailure());
        else if (entry == Post)
            RQHttpManager::POST(url("/slow"), std::nullopt, outcome.onSuccess(), outcome.onFailure());
        else if (entry == KxPost)
            RQHttpManager::kx_POST(url("/slow"), QJsonObject(), outcome.onSuccess(), outcome.onFailure());
        else
            RQHttpManager::POSTBODY(url("/slow"), "x", {}, outcome.onReply(true), outcome.onReply(false));
        ASSERT_TRUE(waitUntil([&]() { return outcome.calls() > 0; })) << entry;
        const qint64 elapsed = clock.elapsed();
        EXPECT_TRUE(waitForQueued());
        EXPECT_EQ(outcome.failures, 1) << entry;
        EXPECT_EQ(outcome.calls(), 1) << entry;
        // Worked numbers: GET, POST and kx_POST give up at 30 s × 0.1 = 3 s, and POSTBODY at 60 s
        // × 0.1 = 6 s. The floors of 2.7 s and 5.5 s allow for timer slack.
        EXPECT_GE(elapsed, entry == PostBody ? 5500 : 2700) << entry;
        EXPECT_FALSE(outcome.offMainThread);
    }
}

TEST_F(RQHttpManagerTest, EachRequestKeepsItsReplyDecoding)
{
    // A JSON request answered late, then a raw request answered at once.
    Server::Expectation slow = expectPost("/json");
    slow.method = "GET";
    // The final 400 holds this answer back, so the raw request below completes first while the
    // JSON one is still open.
    server.expect(slow, {Server::Action::Answer, 200, "application/json", R"({"a":1})", {}, 400});
    Server::Expectation quick = expectPost("/raw");
    quick.method = "GET";
    server.expect(quick, {Server::Action::Answer, 200, "text/plain", "1.2.3.4:80", {}});
    Outcome json, raw;
    RQHttpManager::setResponseSerializer(RQHttpManager::JSONResponse);
    RQHttpManager::GET(url("/json"), std::nullopt, json.onSuccess(), json.onFailure());
    // The JSON request must have reached the server, so it was sent under the JSON serializer
    // before the switch.
    ASSERT_TRUE(waitUntil([&]() { return server.requests().size() == 1; }));
    // Changing the static serializer now must not alter how the pending JSON request decodes its
    // reply.
    RQHttpManager::setResponseSerializer(RQHttpManager::RawResponse);
    RQHttpManager::GET(url("/raw"), std::nullopt, raw.onSuccess(), raw.onFailure());
    // raw settles first because its answer is not delayed.
    settle(raw);
    settle(json);
    EXPECT_EQ(raw.reply.toByteArray(), "1.2.3.4:80");
    EXPECT_EQ(json.reply.toMap().value("a").toInt(), 1);
    // Raw decoding takes any content type.
    Server::Expectation png = expectPost("/img");
    png.method = "GET";
    server.expect(png, {Server::Action::Answer, 200, "image/png", "\x89PNG", {}});
    Outcome image;
    // The serializer is still raw here, so the bytes come back exactly as they were sent.
    RQHttpManager::GET(url("/img"), std::nullopt, image.onSuccess(), image.onFailure());
    settle(image);
    EXPECT_EQ(image.reply.toByteArray(), "\x89PNG");
}

TEST_F(RQHttpManagerTest, UrlWithoutHostFailsAtOnce)
{
    std::vector<Outcome> outcomes(4);
    // Three shapes of a missing host: an https URL with an empty authority, and an empty string
    // for the other entry points.
    RQHttpManager::GET("https:///websocket", std::nullopt, outcomes[0].onSuccess(), outcomes[0].onFailure());
    RQHttpManager::POST("", std::nullopt, outcomes[1].onSuccess(), outcomes[1].onFailure());
    RQHttpManager::kx_POST("", QJsonObject(), outcomes[2].onSuccess(), outcomes[2].onFailure());
    RQHttpManager::POSTBODY("", "x", {}, outcomes[3].onReply(true), outcomes[3].onReply(false));
    // Nothing is called back inside the call itself.
    for (const Outcome& outcome : outcomes)
        EXPECT_EQ(outcome.calls(), 0);
    for (const Outcome& outcome : outcomes) {
        settle(outcome);
        EXPECT_EQ(outcome.failures, 1);
    }
    EXPECT_EQ(outcomes[0].error.domain(), RQError::Domain::Settings);
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(RQHttpManagerTest, FailureLinesCarryTheReplyUrlOrNone)
{
    // A port nobody listens on refuses the connection: there is no reply, so no URL.
    QTcpServer closed;
    // Listening and then closing leaves a local port that was free a moment ago, so connecting
    // there is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString refused = QStringLiteral("https://127.0.0.1:%1/refused").arg(closed.serverPort());
    closed.close();
    // A reply with status 404 has the URL it came from.
    server.allowHeaders(
        {"Content-Type", "Accept", "Cache-Control", "Pragma", "User-Agent", "Accept-Language"});
    // One 404 per entry point, each with a nonzero code so that POSTBODY fails as well.
    for (int i = 0; i < 3; ++i) {
        Server::Expectation e;
        e.method = "POST";
        e.target = "/missing";
        server.expect(e, {Server::Action::Answer, 404, "application/json", R"({"code":5})", {}});
    }
    const QString missing = url("/missing");
    struct Case
    {
        QString url;
        QString logged; // the URL the failure lines carry
    };
    // The in-app log is cleared for each case, so exactly three failure entries, one per entry
    // point, are counted.
    for (const Case& c : {Case{refused, QString()}, Case{missing, missing}}) {
        RQVexoLogManager::remove();
        std::vector<Outcome> outcomes(3);
        RQHttpManager::POST(c.url, QJsonObject(), outcomes[0].onSuccess(), outcomes[0].onFailure());
        RQHttpManager::kx_POST(c.url, QJsonObject(), outcomes[1].onSuccess(), outcomes[1].onFailure());
        RQHttpManager::POSTBODY(c.url, "x", {}, outcomes[2].onReply(true), outcomes[2].onReply(false));
        for (const Outcome& outcome : outcomes)
            ASSERT_TRUE(waitUntil([&]() { return outcome.failures == 1; }, 20000)) << c.url.toStdString();
        const QStringList entries =
            RQVexoLogManager::readEntries(RQVexoLogManager::logFilePath()).value_or(QStringList());
        ASSERT_EQ(entries.size(), 3) << entries.join("\n").toStdString();
        // Each entry starts with the entry point, the URL and a label joined by ---, and POSTBODY
        // labels its failure responseObject rather than error. With no reply the URL part is
        // empty.
        const QStringList prefixes = {"POST---" + c.logged + "---error-",
                                      "kx_POST---" + c.logged + "---error-",
                                      "POSTBODY---" + c.logged + "---responseObject-"};
        for (const QString& prefix : prefixes) {
            EXPECT_EQ(entries.filter(QRegularExpression("^" + QRegularExpression::escape(prefix))).size(), 1)
                << prefix.toStdString() << "\n"
                << entries.join("\n").toStdString();
        }
        // With no reply, the request URL must not leak into any entry either.
        if (c.logged.isEmpty()) {
            for (const QString& entry : entries)
                EXPECT_FALSE(entry.contains("/refused")) << entry.toStdString();
        }
    }
}

TEST(RQHttpManagerTls, UntrustedOrMisnamedServersFailEveryEntryPoint)
{
    struct Case
    {
        const char* what;
        TestCertificates::Server certificate;
        bool trustTestCa;
    };
    // Each case breaks trust one way: an unknown issuer, a certificate for another name, or a
    // valid certificate whose CA the client was not told to trust.
    const std::vector<Case> cases = {
        {"certificate from an untrusted CA", TestCertificates::Server::UntrustedCa, true},
        {"certificate naming another host", TestCertificates::Server::WrongHost, true},
        {"test CA not added to the trust store", TestCertificates::Server::Trusted, false},
    };
    for (const Case& c : cases) {
        StandInHttpsServer server(c.certificate);
        ASSERT_TRUE(server.start());
        // The second argument decides whether the test CA joins the trust the client uses.
        TestServiceSettings::write({}, c.trustTestCa);
        const QString url = "https://" + server.hostSetting() + "/x";
        std::vector<Outcome> outcomes(4);
        RQHttpManager::GET(url, std::nullopt, outcomes[0].onSuccess(), outcomes[0].onFailure());
        RQHttpManager::POST(url, std::nullopt, outcomes[1].onSuccess(), outcomes[1].onFailure());
        RQHttpManager::kx_POST(url, QJsonObject(), outcomes[2].onSuccess(), outcomes[2].onFailure());
        RQHttpManager::POSTBODY(url, "x", {}, outcomes[3].onReply(true), outcomes[3].onReply(false));
        for (const Outcome& outcome : outcomes) {
            ASSERT_TRUE(waitUntil([&]() { return outcome.calls() > 0; })) << c.what;
        }
        EXPECT_TRUE(waitForQueued());
        for (const Outcome& outcome : outcomes) {
            EXPECT_EQ(outcome.failures, 1) << c.what;
            EXPECT_EQ(outcome.calls(), 1) << c.what;
        }
        // Each entry point fails during the TLS handshake, so the server records no request.
        EXPECT_TRUE(server.requests().isEmpty()) << c.what;
    }
    // Rewrites the settings with the default trust choice so the last case's choice does not carry
    // over.
    TestServiceSettings::write({});
}
