// The start-up country check against an HTTPS stand-in of the country lookup: what an
// answer stores, which resets it runs, and that a failed lookup changes nothing.
#include "app/AppDelegate.h"
#include "platform/Platform.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "services/support/RQChangeLanguage.h"
#include "settings/RQLanguagePairDefaults.h"
#include "support/StandInHttpsServer.h"
#include "support/SystemLogRecorder.h"
#include "support/TestHome.h"
#include "support/TestServiceSettings.h"
#include "support/Wait.h"

#include <QFile>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

// compares each incoming request with this exact body, so any change to the fields the check sends
// shows up as a mismatch against the expectation.
const QByteArray kRequestBody = R"({"sys":"qpz","sysVer":"1.0.0","ver":"1.0"})";

// Builds a successful lookup answer in which only the country code varies; countryReply("US") puts
// "US" in body.countryCode. lat and lon stay in because AFailedLookupChangesNothing shows that a
// body without lat is treated as a failed lookup.
QByteArray countryReply(const QByteArray& code)
{
    return R"({"body":{"countryCode":")" + code + R"(","lat":31.23,"lon":121.47},"code":0,"msg":"success"})";
}

// Wraps a body as a JSON reply with the given HTTP status. delayMs holds the reply back;
// AnAnswerAfterTheDelegateIsGoneIsDropped uses 200 ms so it can destroy the delegate while the
// reply is still outstanding.
StandInHttpsServer::Reply answer(const QByteArray& body, int status = 200, int delayMs = 0)
{
    return StandInHttpsServer::Reply(StandInHttpsServer::Action::Answer, status, "application/json", body, {},
                                     delayMs);
}

// Describes the one request the check must make: a POST to the lookup path with a JSON content
// type and kRequestBody. Each server.expect pairs one such request with one answer, so a test that
// checks twice queues two expectations.
StandInHttpsServer::Expectation countryRequest()
{
    StandInHttpsServer::Expectation e;
    e.method = "POST";
    e.target = "/lumo-biz-app/ips/getIpInfo";
    e.headers = {{"Content-Type", "application/json"}};
    e.body = kRequestBody;
    return e;
}

// A row that no reset writes, to see whether one ran.
const RQLanguagePairRow kUserRow{{QStringLiteral("English(US)"), QStringLiteral("3")},
                                 {QStringLiteral("日本語"), QStringLiteral("18")},
                                 {QStringLiteral("Tiếng Việt"), QStringLiteral("64")},
                                 {QStringLiteral("Bahasa Indonesia"), QStringLiteral("27")}};

class CountryCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pair rows the tests expect come from countryResetRow(..., "en"), so the user
        // language has to be en before the delegate is built.
        RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
        platform = Platform::createFake();
        delegate = std::make_unique<AppDelegate>(*platform);
        // Counts country-change notifications. Each handled answer in these tests is expected to
        // post exactly one, and each failed lookup none.
        NotificationCenter::defaultCenter().addObserver(&observer,
                                                        QStringLiteral("IPChangeNSNotificationCenter"),
                                                        [this](const Notification&) { ++posted; });
    }
    void useServer(const QString& host)
    {
        // Points the check at the given host through the service settings; the failure test passes
        // an empty QString to mean that no host is set.
        TestServiceSettings::write({{QStringLiteral("product/country_host"), host}});
    }
    // Runs the check and waits until the server has answered `requests` requests and
    // the answer has been handled.
    void check(StandInHttpsServer& server, int requests = 1)
    {
        // Records the log position before the call, so answered() waits for a line written by this
        // lookup and not one left by an earlier lookup.
        const qsizetype before = http.size();
        delegate->checkCountry();
        // `requests` is the running total on this server, not the count for this call, so the
        // second check in AnotherCountryMeansNoAndGoogle passes 2.
        ASSERT_TRUE(waitUntil([&] { return server.requests().size() == requests; }));
        ASSERT_TRUE(answered(before));
    }
    // Waits until the lookup started after `before` lines of the HTTP client's log has
    // ended (the client logs every reply and failure) and what that queued has run.
    bool answered(qsizetype before)
    {
        // The log line shows that the reply or failure arrived, and waitForQueued then lets the
        // work it queued, such as storing defaults and posting, run before the test reads the
        // results.
        return waitUntil([&] { return http.size() > before; }) && waitForQueued();
    }
    static UserDefaults& defaults() { return UserDefaults::standardUserDefaults(); }
    // Synchronizes and returns the defaults file's bytes, or "(missing)" if the file cannot be
    // opened; comparing two snapshots therefore catches any write, including a file that appears.
    static QByteArray defaultsFile()
    {
        defaults().synchronize();
        QFile f(defaults().filePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }

    TestHome home;
    // Captures lines of the vexo.net.http log category; its size is the log position that check()
    // and answered() compare against.
    SystemLogRecorder http{{QStringLiteral("vexo.net.http")}};
    std::unique_ptr<Platform> platform;
    std::unique_ptr<AppDelegate> delegate;
    QObject observer;
    int posted = 0;
};

} // namespace

TEST_F(CountryCheck, FirstAnswerChinaStoresTheCountryAndResetsThePairs)
{
    StandInHttpsServer server;
    ASSERT_TRUE(server.start());
    useServer(server.hostSetting());
    server.expect(countryRequest(), answer(countryReply("CN")));
    // The row and the search engine are synchronized at the next step, so the check starts from
    // stored user choices that it must overwrite.
    RQLanguagePairDefaults::storeWithoutSynchronize(kUserRow);
    defaults().setObject(QStringLiteral("Google"), QStringLiteral("K_searchEngineString"));
    defaults().synchronize();

    check(server);
    EXPECT_TRUE(server.violations().isEmpty()) << server.violations().join(u'\n').toStdString();
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("CountriesCode")), QStringLiteral("CN"));
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("K_IpLocation")), QStringLiteral("YES"));
    // A CN answer replaces the previously chosen Google with Baidu.
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("K_searchEngineString")), QStringLiteral("Baidu"));
    EXPECT_EQ(RQLanguagePairDefaults::storedRow(),
              RQLanguagePairDefaults::countryResetRow(true, QStringLiteral("en")));
    EXPECT_EQ(posted, 1);
    // Kept for the next start.
    UserDefaults reread(defaults().filePath());
    EXPECT_EQ(reread.stringForKey(QStringLiteral("CountriesCode")), QStringLiteral("CN"));
    EXPECT_EQ(reread.stringForKey(QStringLiteral("K_IpLocation")), QStringLiteral("YES"));
}

TEST_F(CountryCheck, AnotherCountryMeansNoAndGoogle)
{
    StandInHttpsServer server;
    ASSERT_TRUE(server.start());
    useServer(server.hostSetting());
    // The two expectations are used in order: the first check gets the US answer and the second
    // check gets the CN one.
    server.expect(countryRequest(), answer(countryReply("US")));
    server.expect(countryRequest(), answer(countryReply("CN")));
    RQLanguagePairDefaults::storeWithoutSynchronize(kUserRow);
    defaults().synchronize();

    check(server);
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("CountriesCode")), QStringLiteral("US"));
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("K_IpLocation")), QStringLiteral("NO"));
    // K_IpLocation is stored as the string NO, and boolForKey reads that string as false.
    EXPECT_FALSE(defaults().boolForKey(QStringLiteral("K_IpLocation")));
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("K_searchEngineString")), QStringLiteral("Google"));
    EXPECT_EQ(RQLanguagePairDefaults::storedRow(),
              RQLanguagePairDefaults::countryResetRow(false, QStringLiteral("en")));
    EXPECT_EQ(posted, 1);

    // Moving to China resets the pairs again, by the new country.
    RQLanguagePairDefaults::storeWithoutSynchronize(kUserRow);
    check(server, 2);
    EXPECT_EQ(RQLanguagePairDefaults::storedRow(),
              RQLanguagePairDefaults::countryResetRow(true, QStringLiteral("en")));
    EXPECT_EQ(posted, 2);
    EXPECT_TRUE(server.violations().isEmpty()) << server.violations().join(u'\n').toStdString();
}

// In each case CountriesCode already equals the answer's country, so no pair reset runs; only the
// dictation pair may change and the search engine is set again. From the table: with CN, the value
// 0 becomes 普通话(中国)/zh_cn whether the display is 中文简体(中国), absent or empty. With US, 普通话(中国)/zh_cn
// and an absent display with en_us both become 中文简体(中国)/0. English(US) with 3, or with en_us, is
// left as it is.
TEST_F(CountryCheck, TheSameCountryAdjustsOnlyTheDictationPair)
{
    const struct
    {
        const char* country;
        const char* display; // null: absent
        const char* value;
        QString wantDisplay;
        QString wantValue;
    } cases[] = {
        {"CN", "中文简体(中国)", "0", QStringLiteral("普通话(中国)"), QStringLiteral("zh_cn")},
        {"CN", nullptr, "0", QStringLiteral("普通话(中国)"), QStringLiteral("zh_cn")},
        {"CN", "", "0", QStringLiteral("普通话(中国)"), QStringLiteral("zh_cn")},
        {"CN", "English(US)", "3", QStringLiteral("English(US)"), QStringLiteral("3")},
        {"CN", "中文简体(中国)", "zh_cn", QStringLiteral("中文简体(中国)"), QStringLiteral("zh_cn")},
        {"US", "普通话(中国)", "zh_cn", QStringLiteral("中文简体(中国)"), QStringLiteral("0")},
        {"US", nullptr, "en_us", QStringLiteral("中文简体(中国)"), QStringLiteral("0")},
        {"US", "English(US)", "en_us", QStringLiteral("English(US)"), QStringLiteral("en_us")},
    };
    StandInHttpsServer server;
    ASSERT_TRUE(server.start());
    useServer(server.hostSetting());
    // One server serves every case and keeps all of its requests, so the k-th check waits for k
    // requests.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.country) + " " + (c.display ? c.display : "(absent)") + " " + c.value);
        server.expect(countryRequest(), answer(countryReply(c.country)));
        RQLanguagePairDefaults::storeWithoutSynchronize(kUserRow);
        defaults().setObject(QString::fromLatin1(c.country), QStringLiteral("CountriesCode"));
        // A null display stores an invalid QVariant, while "" stores an empty string; in the CN
        // cases both end as 普通话(中国).
        defaults().setObject(c.display ? QVariant(QString::fromUtf8(c.display)) : QVariant(),
                             QStringLiteral("dictationString"));
        defaults().setObject(QString::fromLatin1(c.value), QStringLiteral("dictationValue"));
        defaults().setObject(QStringLiteral("Bing"), QStringLiteral("K_searchEngineString"));
        // Reset for each case, because an answer is expected to post one notification even when
        // the country did not change.
        posted = 0;

        check(server, ++n);
        EXPECT_EQ(defaults().stringForKey(QStringLiteral("dictationString")), c.wantDisplay);
        EXPECT_EQ(defaults().stringForKey(QStringLiteral("dictationValue")), c.wantValue);
        const RQLanguagePairRow row = RQLanguagePairDefaults::storedRow();
        EXPECT_EQ(row.translationTarget, kUserRow.translationTarget) << "no reset for the same country";
        EXPECT_EQ(row.wordSource, kUserRow.wordSource);
        EXPECT_EQ(row.wordTarget, kUserRow.wordTarget);
        // Even with an unchanged country, the Bing set above is replaced: Baidu for CN and Google
        // otherwise.
        EXPECT_EQ(defaults().stringForKey(QStringLiteral("K_searchEngineString")),
                  QLatin1String(c.country) == QLatin1String("CN") ? QStringLiteral("Baidu")
                                                                  : QStringLiteral("Google"));
        EXPECT_EQ(posted, 1);
    }
    EXPECT_TRUE(server.violations().isEmpty()) << server.violations().join(u'\n').toStdString();
}

TEST_F(CountryCheck, AFailedLookupChangesNothing)
{
    using Cert = TestCertificates::Server;
    const struct
    {
        const char* what;
        Cert certificate;
        int status;
        QByteArray body;
    } cases[] = {
        {"status 500", Cert::Trusted, 500, countryReply("CN")},
        {"a body without lat", Cert::Trusted, 200,
         R"({"body":{"countryCode":"CN","lon":121.47},"code":0,"msg":"success"})"},
        {"a null body", Cert::Trusted, 200, R"({"body":null,"code":0,"msg":"success"})"},
        {"no JSON", Cert::Trusted, 200, "<html>busy</html>"},
        {"an untrusted certificate", Cert::UntrustedCa, 200, countryReply("CN")},
        {"a certificate for another host", Cert::WrongHost, 200, countryReply("CN")},
    };
    defaults().setObject(QStringLiteral("US"), QStringLiteral("CountriesCode"));
    defaults().setObject(QStringLiteral("NO"), QStringLiteral("K_IpLocation"));
    defaults().setObject(QStringLiteral("Bing"), QStringLiteral("K_searchEngineString"));
    RQLanguagePairDefaults::storeWithoutSynchronize(kUserRow);
    // The snapshot is taken after seeding, and defaultsFile synchronizes first, so the row stored
    // without synchronizing is part of it; each failure must leave these bytes unchanged.
    const QByteArray before = defaultsFile();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new server for each case, because its certificate kind is fixed when it is
        // constructed.
        StandInHttpsServer server(c.certificate);
        ASSERT_TRUE(server.start());
        useServer(server.hostSetting());
        server.expect(countryRequest(), answer(c.body, c.status));
        const qsizetype logged = http.size();
        delegate->checkCountry();
        // With a trusted certificate the request reaches the server and must match the
        // expectation. With any other certificate the TLS handshake fails first, so the test waits
        // for a failed handshake instead and requires that no request was recorded.
        if (c.certificate == Cert::Trusted) {
            ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
            EXPECT_TRUE(server.violations().isEmpty()) << server.violations().join(u'\n').toStdString();
        } else {
            ASSERT_TRUE(waitUntil([&] { return server.failedHandshakes() >= 1; }));
            EXPECT_TRUE(server.requests().isEmpty()) << "nothing is sent to a server we cannot trust";
        }
        // Every failure mode, including a rejected handshake, still adds a line to the HTTP log,
        // which is why answered() can be used here too.
        ASSERT_TRUE(answered(logged));
        EXPECT_EQ(defaultsFile(), before);
        EXPECT_EQ(posted, 0);
    }

    // A refused connection.
    QTcpServer closed;
    // Listening on port 0 gets a free port; closing it right away leaves a port on which a
    // connection is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    useServer(QStringLiteral("127.0.0.1:%1").arg(port));
    qsizetype logged = http.size();
    delegate->checkCountry();
    ASSERT_TRUE(answered(logged));
    EXPECT_EQ(defaultsFile(), before);
    EXPECT_EQ(posted, 0);

    // No host setting at all.
    useServer(QString());
    logged = http.size();
    delegate->checkCountry();
    // Even without a host setting, a log line is expected before the defaults are compared.
    ASSERT_TRUE(answered(logged));
    EXPECT_EQ(defaultsFile(), before);
    EXPECT_EQ(posted, 0);
}

TEST_F(CountryCheck, AnAnswerAfterTheDelegateIsGoneIsDropped)
{
    StandInHttpsServer server;
    ASSERT_TRUE(server.start());
    useServer(server.hostSetting());
    // The answer is delayed by 200 ms so the delegate can be destroyed after the request has
    // arrived but before the reply does.
    server.expect(countryRequest(), answer(countryReply("CN"), 200, 200));
    const qsizetype before = http.size();
    delegate->checkCountry();
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    delegate.reset();
    ASSERT_TRUE(answered(before));
    // Checked with isNull, so even an empty stored string would fail the test; with no delegate,
    // nothing from the answer may be stored or posted.
    EXPECT_TRUE(defaults().stringForKey(QStringLiteral("CountriesCode")).isNull());
    EXPECT_EQ(posted, 0);
}
