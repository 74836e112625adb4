#include "services/speech/iflytek/RQWebSocketManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "services/net/RQError.h"
#include "services/support/RQVexoLogManager.h"
#include "support/IflytekDictationStandIn.h"
#include "support/StderrCapture.h"
#include "support/TestServiceSettings.h"
#include "support/Wait.h"

#include <QDateTime>
#include <QTcpServer>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

struct Outcome
{
    QList<int> flags;
    QList<QVariant> objects;
    int errorNotes = 0;
    QStringList codeNotes;
};

class RQWebSocketManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NotificationCenter::defaultCenter().addObserver(
            &observer, QStringLiteral("WebSocketErrorNSNotificationCenter"),
            [this](const Notification&) { ++outcome.errorNotes; });
        NotificationCenter::defaultCenter().addObserver(
            &observer, QStringLiteral("WebSocketErrorWithCodeNSNotificationCenter"),
            [this](const Notification& n) { outcome.codeNotes << n.userInfo.value("object").toString(); });
        UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("dictationValue"));
        manager()->setAllBackWithAllBack(false);
        RQWebSocketManager::setOpenTimeoutForTesting(60000);
    }
    void TearDown() override
    {
        manager()->closeWebSocket();
        NotificationCenter::defaultCenter().removeObserver(&observer);
    }

    static RQWebSocketManager* manager() { return RQWebSocketManager::webSocketManager(); }
    // Starts a run; the status tells when this run's connection is open.
    static void connectRun()
    {
        manager()->rq_socketStatus = RQSocketStatusClosed;
        manager()->connectWithDictationParam(std::make_shared<RQDictationWebSocketParam>());
    }

    void useServer(IflytekDictationStandIn& server, const QString& host = QString())
    {
        server.appId = QString::fromLatin1(TestServiceSettings::iflytekAppId);
        server.apiKey = QString::fromLatin1(TestServiceSettings::iflytekApiKey);
        server.apiSecret = QString::fromLatin1(TestServiceSettings::iflytekApiSecret);
        ASSERT_TRUE(server.start());
        TestServiceSettings::write(
            {{QStringLiteral("iflytek/iat_host"), host.isEmpty() ? server.hostSetting() : host}});
    }

    RQSocketResultBlock recorder()
    {
        return [this](int flag, const QVariant& object) {
            outcome.flags << flag;
            outcome.objects << object;
        };
    }

    // The service's answer to the closing frame: one final reply.
    static void answerAtEnd(IflytekDictationStandIn& server)
    {
        server.replyTo = [&server](int connection, int status) {
            if (status == 2)
                server.sendText(connection, IflytekDictationStandIn::reply(0, 2, QStringLiteral("好")));
        };
    }

    static QByteArray recording(int size)
    {
        QByteArray data(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            data[i] = char((i * 7 + i / 251) & 0xff);
        return data;
    }

    QObject observer;
    Outcome outcome;
};

} // namespace

TEST_F(RQWebSocketManagerTest, RecordingsOfEverySizeReachTheServiceOnceWithoutViolation)
{
    const struct
    {
        int size;
        QList<int> statuses;
    } cases[] = {{1, {0, 2}},    {7440, {0, 2}},  {7441, {0, 2}},     {7999, {0, 2}},       {8000, {0, 2}},
                 {8001, {0, 2}}, {16000, {0, 2}}, {24000, {0, 1, 2}}, {24001, {0, 1, 1, 2}}};
    for (const auto& c : cases) {
        outcome = Outcome();
        IflytekDictationStandIn server;
        useServer(server);
        server.expectedAudio = recording(c.size);
        answerAtEnd(server);
        connectRun();
        ASSERT_TRUE(waitUntil([&] { return manager()->rq_socketStatus == RQSocketStatusOpen; })) << c.size;
        manager()->sendMessage(server.expectedAudio, recorder());
        ASSERT_TRUE(waitUntil([&] { return !outcome.flags.isEmpty(); })) << c.size;
        spinFor(60);
        EXPECT_EQ(server.finalViolations(), QStringList()) << c.size;
        EXPECT_EQ(server.statusesOf(0), c.statuses) << c.size;
        ASSERT_EQ(outcome.flags, QList<int>({1})) << c.size;
        const auto reply = outcome.objects[0].value<std::shared_ptr<RQDictationUploadResult>>();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->data->status, 2);
        EXPECT_EQ(reply->data->result->ws->at(0)->cw->at(0)->w, QStringLiteral("好"));
        EXPECT_EQ(outcome.errorNotes, 0);
        EXPECT_EQ(server.openedConnections(), 1);
    }
}

TEST_F(RQWebSocketManagerTest, EmptyRecordingSendsNothingAndClosesTheRunsSocket)
{
    IflytekDictationStandIn server;
    useServer(server);
    connectRun();
    ASSERT_TRUE(waitUntil([&] { return manager()->rq_socketStatus == RQSocketStatusOpen; }));
    manager()->sendMessage(QByteArray(), recorder());
    EXPECT_TRUE(waitUntil([&] { return server.closedByClient() == 1; }));
    spinFor(100);
    EXPECT_TRUE(server.frames().isEmpty());
    EXPECT_EQ(server.finalViolations(), QStringList());
    EXPECT_TRUE(outcome.flags.isEmpty());
}

TEST_F(RQWebSocketManagerTest, LanguageAndAccentFollowTheDictationSetting)
{
    const struct
    {
        QString setting;
        QString language;
        QString accent;
    } cases[] = {{QString(), "zh_cn", QString()},
                 {"en_us", "en_us", QString()},
                 {"cantonese", "zh_cn", "cantonese"},
                 {"zh_cn", "zh_cn", "zh_cn"}};
    for (const auto& c : cases) {
        outcome = Outcome();
        if (c.setting.isNull())
            UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("dictationValue"));
        else
            UserDefaults::standardUserDefaults().setObject(c.setting, QStringLiteral("dictationValue"));
        IflytekDictationStandIn server;
        useServer(server);
        server.expectedLanguage = c.language;
        server.expectedAccent = c.accent;
        server.expectedAudio = recording(100);
        answerAtEnd(server);
        connectRun();
        ASSERT_TRUE(waitUntil([&] { return manager()->rq_socketStatus == RQSocketStatusOpen; }));
        manager()->sendMessage(server.expectedAudio, recorder());
        ASSERT_TRUE(waitUntil([&] { return !outcome.flags.isEmpty(); }));
        EXPECT_EQ(server.finalViolations(), QStringList()) << c.setting.toStdString();
    }
}

TEST_F(RQWebSocketManagerTest, SigningDateHasNoBlankAfterTheComma)
{
    const QDateTime moment(QDate(2026, 3, 5), QTime(7, 8, 9), QTimeZone::utc());
    EXPECT_EQ(RQWebSocketManager::getTimeFor(moment), QStringLiteral("Thu,05 Mar 2026 07:08:09 GMT"));
    EXPECT_EQ(RQWebSocketManager::createParams({{"date", "Thu,05 Mar"}, {"n", 3}}),
              QStringLiteral("date=Thu%2C05%20Mar"));
}

TEST_F(RQWebSocketManagerTest, ScriptedFailuresEndInExactlyOneFailure)
{
    enum class Script {
        Refused,
        UntrustedCa,
        NeverHandshakes,
        RefusedHandshake,
        AbortMidStream,
        MissingHost
    };
    const Script scripts[] = {Script::Refused,          Script::UntrustedCa,    Script::NeverHandshakes,
                              Script::RefusedHandshake, Script::AbortMidStream, Script::MissingHost};
    for (Script script : scripts) {
        outcome = Outcome();
        IflytekDictationStandIn server(script == Script::UntrustedCa ? TestCertificates::Server::UntrustedCa
                                                                     : TestCertificates::Server::Trusted);
        QString host;
        if (script == Script::Refused) {
            QTcpServer closed;
            ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
            host = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
            closed.close();
        }
        useServer(server, host);
        if (script == Script::MissingHost)
            TestServiceSettings::write({});
        if (script == Script::NeverHandshakes) {
            server.handshake = StandInWebSocketServer::Handshake::Never;
            RQWebSocketManager::setOpenTimeoutForTesting(300);
        }
        if (script == Script::RefusedHandshake)
            server.handshake = StandInWebSocketServer::Handshake::Refuse;
        server.expectedAudio = recording(24000);
        if (script == Script::AbortMidStream)
            server.replyTo = [&server](int connection, int status) {
                if (status == 0)
                    server.abortConnection(connection);
            };
        connectRun();
        if (script == Script::AbortMidStream) {
            ASSERT_TRUE(waitUntil([&] { return manager()->rq_socketStatus == RQSocketStatusOpen; }));
        } else {
            ASSERT_TRUE(waitUntil([&] { return outcome.errorNotes > 0; }, 8000)) << int(script);
        }
        manager()->sendMessage(server.expectedAudio, recorder());
        ASSERT_TRUE(waitUntil([&] { return !outcome.flags.isEmpty(); }, 8000)) << int(script);
        spinFor(300);
        EXPECT_EQ(outcome.flags, QList<int>({0})) << int(script);
        EXPECT_EQ(outcome.errorNotes, 1) << int(script);
        EXPECT_TRUE(outcome.objects[0].value<RQError>().domain() != RQError::Domain::None);
        if (script == Script::NeverHandshakes) {
            EXPECT_EQ(outcome.objects[0].value<RQError>().message(),
                      QStringLiteral("Timeout Connecting to Server"));
        }
        if (script == Script::MissingHost) {
            EXPECT_TRUE(
                outcome.objects[0].value<RQError>().message().contains(QStringLiteral("[iflytek] iat_host")));
        }
        EXPECT_LE(server.tcpConnections(), 1) << int(script);
    }
}

TEST_F(RQWebSocketManagerTest, CloseWhileSendingReconnectsAndSendsTheWholeRecordingAgain)
{
    IflytekDictationStandIn server;
    useServer(server);
    server.expectedAudio = recording(24000);
    server.replyTo = [&server](int connection, int status) {
        if (connection == 0 && status == 0)
            server.closeConnection(connection);
        if (status == 2)
            server.sendText(connection, IflytekDictationStandIn::reply(0, 2, QStringLiteral("x")));
    };
    connectRun();
    ASSERT_TRUE(waitUntil([&] { return manager()->rq_socketStatus == RQSocketStatusOpen; }));
    manager()->sendMessage(server.expectedAudio, recorder());
    ASSERT_TRUE(waitUntil([&] { return !outcome.flags.isEmpty(); }));
    spinFor(100);
    EXPECT_EQ(outcome.flags, QList<int>({1}));
    EXPECT_EQ(server.openedConnections(), 2);
    EXPECT_EQ(server.statusesOf(1), QList<int>({0, 1, 2}));
    // Two handshakes, each freshly signed (the stand-in verified both).
    EXPECT_EQ(server.handshakes().size(), 2);
    QStringList v = server.finalViolations();
    v.removeIf([](const QString& s) { return s.startsWith(QStringLiteral("connection 0")); });
    EXPECT_EQ(v, QStringList());
}

TEST_F(RQWebSocketManagerTest, ServerThatClosesAtOnceCausesNoLoop)
{
    IflytekDictationStandIn server;
    useServer(server);
    server.onOpen = [&server](int connection) { server.closeConnection(connection); };
    connectRun();
    spinFor(1500);
    EXPECT_EQ(server.openedConnections(), 1 + RQWebSocketManager::kMaxReconnects);
    manager()->sendMessage(recording(100), recorder());
    ASSERT_TRUE(waitUntil([&] { return !outcome.flags.isEmpty(); }));
    spinFor(200);
    EXPECT_EQ(outcome.flags, QList<int>({0}));
    EXPECT_EQ(server.openedConnections(), 1 + RQWebSocketManager::kMaxReconnects);
}

TEST_F(RQWebSocketManagerTest, UndecodableRepliesAndErrorCodesNotifyOncePerConnection)
{
    IflytekDictationStandIn server;
    useServer(server);
    server.expectedAudio = recording(100);
    server.replyTo = [&server](int connection, int status) {
        if (status != 2)
            return;
        server.sendText(connection, QStringLiteral("garbage {"));
        server.sendText(connection, QStringLiteral("{\"code\":10105,\"sid\":\"s\",\"message\":\"m\"}"));
        server.sendText(connection, QStringLiteral("{\"code\":0}"));
        server.sendText(connection, IflytekDictationStandIn::reply(10105, 2, "x"));
        server.sendText(connection, IflytekDictationStandIn::reply(0, 2, "ok"));
    };
    connectRun();
    ASSERT_TRUE(waitUntil([&] { return manager()->rq_socketStatus == RQSocketStatusOpen; }));
    manager()->sendMessage(server.expectedAudio, recorder());
    ASSERT_TRUE(waitUntil([&] { return !outcome.flags.isEmpty(); }));
    spinFor(100);
    // The code-less undecodable reply set the latch first: no code notification follows.
    EXPECT_EQ(outcome.errorNotes, 1);
    EXPECT_TRUE(outcome.codeNotes.isEmpty());
    EXPECT_EQ(outcome.flags, QList<int>({1}));
    EXPECT_EQ(server.finalViolations(), QStringList());

    // A new connection clears the latch; a coded reply now gets its own notification.
    outcome = Outcome();
    server.replyTo = [&server](int connection, int status) {
        if (status == 2) {
            server.sendText(connection, IflytekDictationStandIn::reply(10105, 2, "x"));
            server.sendText(connection, IflytekDictationStandIn::reply(10106, 2, "x"));
            server.sendText(connection, IflytekDictationStandIn::reply(0, 2, "ok"));
        }
    };
    connectRun();
    ASSERT_TRUE(waitUntil([&] { return manager()->rq_socketStatus == RQSocketStatusOpen; }));
    manager()->sendMessage(server.expectedAudio, recorder());
    ASSERT_TRUE(waitUntil([&] { return !outcome.flags.isEmpty(); }));
    spinFor(100);
    EXPECT_EQ(outcome.codeNotes, QStringList({QStringLiteral("转义错误码:10105")}));
    EXPECT_EQ(outcome.errorNotes, 0);
}

TEST_F(RQWebSocketManagerTest, LateEventsOfAnEarlierConnectionNeverReachTheNextRun)
{
    IflytekDictationStandIn server;
    useServer(server);
    connectRun();
    ASSERT_TRUE(waitUntil([&] { return manager()->rq_socketStatus == RQSocketStatusOpen; }));
    connectRun();
    ASSERT_TRUE(waitUntil([&] { return server.openedConnections() == 2; }));
    // The first connection speaks and closes: none of it reaches the manager.
    server.sendText(0, IflytekDictationStandIn::reply(0, 2, "stale"));
    server.closeConnection(0);
    spinFor(300);
    EXPECT_EQ(server.openedConnections(), 2);
    server.expectedAudio = recording(10);
    answerAtEnd(server);
    manager()->sendMessage(server.expectedAudio, recorder());
    ASSERT_TRUE(waitUntil([&] { return !outcome.flags.isEmpty(); }));
    spinFor(100);
    ASSERT_EQ(outcome.flags, QList<int>({1}));
    EXPECT_EQ(outcome.objects[0]
                  .value<std::shared_ptr<RQDictationUploadResult>>()
                  ->data->result->ws->at(0)
                  ->cw->at(0)
                  ->w,
              QStringLiteral("好"));
    EXPECT_EQ(outcome.errorNotes, 0);
}

TEST_F(RQWebSocketManagerTest, NoCredentialOrAuthorizationInAnyLog)
{
    StderrCapture stderrCapture;
    IflytekDictationStandIn server;
    useServer(server);
    server.expectedAudio = recording(9000);
    answerAtEnd(server);
    connectRun();
    ASSERT_TRUE(waitUntil([&] { return manager()->rq_socketStatus == RQSocketStatusOpen; }));
    manager()->sendMessage(server.expectedAudio, recorder());
    ASSERT_TRUE(waitUntil([&] { return !outcome.flags.isEmpty(); }));
    const QString logs =
        RQVexoLogManager::getLog().value_or(QString()) + QString::fromUtf8(stderrCapture.text());
    EXPECT_TRUE(logs.contains(QStringLiteral("XFWebSocket鉴权参数")));
    EXPECT_TRUE(logs.contains(QStringLiteral("XFWebSocket首帧参数")));
    QStringList forbidden = TestServiceSettings::secrets();
    const QByteArray head = server.handshakes().value(0);
    const qsizetype at = head.indexOf("authorization=");
    const QByteArray authorization = head.mid(at + 14, head.indexOf(' ', at) - at - 14);
    forbidden << QUrl::fromPercentEncoding(authorization) << QString::fromLatin1(authorization);
    forbidden << QString::fromUtf8(
                     QByteArray::fromBase64(QUrl::fromPercentEncoding(authorization).toLatin1()))
                     .section(QStringLiteral("signature=\""), 1)
                     .chopped(1);
    for (const QString& secret : forbidden)
        EXPECT_FALSE(logs.contains(secret)) << secret.toStdString();
}
