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
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A recording long enough (40 frames, 1.6 s on the wire) that the service's answer to
// its first frame always arrives while it is still being sent.
constexpr int kLongRecording = 40 * 8000;

// How the service ends a connection: with a close handshake, or by dropping it (Qt then
// reports the error RemoteHostClosedError, "The TLS/SSL connection has been closed").
enum class Drop { Close, Abort };

const char* dropName(Drop how)
{
    return how == Drop::Close ? "close" : "abort";
}

// A close handshake is sent at once, while an abort waits 50 ms. The timer uses server as its
// context, so it is cancelled if the server is destroyed first.
void drop(StandInWebSocketServer& server, int connection, Drop how)
{
    if (how == Drop::Close) {
        server.closeConnection(connection);
        return;
    }
    // A moment later, so that what was sent before is on the wire (an abort discards
    // what is still buffered).
    QTimer::singleShot(50, &server, [&server, connection] { server.abortConnection(connection); });
}

// flags and objects grow together, one pair per result-block call. errorNotes counts plain error
// notifications, and codeNotes keeps the object text of each coded notification.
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
        // Both observers are registered under observer, so the single removeObserver call in
        // TearDown drops them before the captured this goes away.
        NotificationCenter::defaultCenter().addObserver(
            &observer, QStringLiteral("WebSocketErrorNSNotificationCenter"),
            [this](const Notification&) { ++outcome.errorNotes; });
        NotificationCenter::defaultCenter().addObserver(
            &observer, QStringLiteral("WebSocketErrorWithCodeNSNotificationCenter"),
            [this](const Notification& n) { outcome.codeNotes << n.userInfo.value("object").toString(); });
        // The manager outlives each test, so the language setting, a flag and the open timeout are
        // reset here. A 60 s timeout keeps timeouts out of every test except the one that lowers
        // it.
        UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("dictationValue"));
        manager()->setAllBackWithAllBack(false);
        RQWebSocketManager::setOpenTimeoutForTesting(60000);
        // Connected with observer as context, so the connection ends when the fixture is
        // destroyed.
        QObject::connect(manager(), &RQWebSocketManager::runRestarted, &observer, [this] { ++restarts; });
    }
    void TearDown() override
    {
        // Ends any run still active on the shared manager so that it cannot reach into the next
        // test.
        manager()->closeWebSocket();
        NotificationCenter::defaultCenter().removeObserver(&observer);
    }

    static RQWebSocketManager* manager() { return RQWebSocketManager::webSocketManager(); }
    // Starts a run; the status tells when this run's connection is open.
    static void connectRun()
    {
        // Each call starts a new run with a default parameter object.
        manager()->connectWithDictationParam(std::make_shared<RQDictationWebSocketParam>());
    }
    static bool opened() { return manager()->rq_socketStatus() == RQSocketStatusOpen; }

    void useServer(IflytekDictationStandIn& server, const QString& host = QString())
    {
        server.appId = QString::fromLatin1(TestServiceSettings::iflytekAppId);
        server.apiKey = QString::fromLatin1(TestServiceSettings::iflytekApiKey);
        server.apiSecret = QString::fromLatin1(TestServiceSettings::iflytekApiSecret);
        // A failing ASSERT here leaves only this helper; the calling test goes on even if the
        // server did not start.
        ASSERT_TRUE(server.start());
        TestServiceSettings::write(
            {{QStringLiteral("iflytek/iat_host"), host.isEmpty() ? server.hostSetting() : host}});
    }

    RQSocketResultBlock recorder()
    {
        // Each call of the result block appends its flag and object in order of arrival.
        return [this](int flag, const QVariant& object) {
            outcome.flags << flag;
            outcome.objects << object;
        };
    }

    // The service's answer to the closing frame: one final reply.
    static void answerAtEnd(IflytekDictationStandIn& server)
    {
        // replyTo is called for every frame with the connection's index and the frame's status;
        // here only the last frame, status 2, gets an answer.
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

    static QString wordOf(const QVariant& object)
    {
        // A QVariant holding something else, such as an RQError, gives a null pointer here and
        // therefore an empty word.
        const auto reply = object.value<std::shared_ptr<RQDictationUploadResult>>();
        return reply ? reply->data->result->ws->at(0)->cw->at(0)->w : QString();
    }

    QObject observer;
    Outcome outcome;
    int restarts = 0;
};

} // namespace

TEST_F(RQWebSocketManagerTest, RecordingsOfEverySizeReachTheServiceOnceWithoutViolation)
{
    // The sizes sit on both sides of the points where the number of frames changes. statuses lists
    // the frame statuses connection 0 should receive: one 0 first, one 2 last, and a 1 for each
    // frame in between.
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
        ASSERT_TRUE(waitUntil(opened)) << c.size;
        manager()->sendMessage(server.expectedAudio, recorder());
        ASSERT_TRUE(waitUntil([&] { return !outcome.flags.isEmpty(); })) << c.size;
        // After the first callback, waiting 60 ms more gives any later frames and replies time to
        // arrive before counting.
        spinFor(60);
        EXPECT_EQ(server.finalViolations(), QStringList()) << c.size;
        EXPECT_EQ(server.statusesOf(0), c.statuses) << c.size;
        ASSERT_EQ(outcome.flags, QList<int>({1})) << c.size;
        const auto reply = outcome.objects[0].value<std::shared_ptr<RQDictationUploadResult>>();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->data->status, 2);
        EXPECT_EQ(reply->data->result->ws->at(0)->cw->at(0)->w, QStringLiteral("好"));
        EXPECT_EQ(outcome.errorNotes, 0);
        // One connection per size, so no reconnect happened.
        EXPECT_EQ(server.openedConnections(), 1);
    }
}

TEST_F(RQWebSocketManagerTest, EmptyRecordingSendsNothingAndClosesTheRunsSocket)
{
    IflytekDictationStandIn server;
    useServer(server);
    connectRun();
    ASSERT_TRUE(waitUntil(opened));
    // An empty recording makes the manager close the run's socket without sending any frame and
    // without calling the result block.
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
        ASSERT_TRUE(waitUntil(opened));
        manager()->sendMessage(server.expectedAudio, recorder());
        ASSERT_TRUE(waitUntil([&] { return !outcome.flags.isEmpty(); }));
        EXPECT_EQ(server.finalViolations(), QStringList()) << c.setting.toStdString();
    }
}

TEST_F(RQWebSocketManagerTest, SigningDateHasNoBlankAfterTheComma)
{
    const QDateTime moment(QDate(2026, 3, 5), QTime(7, 8, 9), QTimeZone::utc());
    // The weekday is followed by the day with no blank after the comma, and the time is given in
    // GMT.
    EXPECT_EQ(RQWebSocketManager::getTimeFor(moment), QStringLiteral("Thu,05 Mar 2026 07:08:09 GMT"));
    // createParams percent-encodes the comma and the blank of a string value; the integer entry n
    // does not appear in the result.
    EXPECT_EQ(RQWebSocketManager::createParams({{"date", "Thu,05 Mar"}, {"n", 3}}),
              QStringLiteral("date=Thu%2C05%20Mar"));
}

TEST_F(RQWebSocketManagerTest, ScriptedFailuresEndInExactlyOneFailure)
{
    // Five ways for a run to fail before any audio can go out.
    enum class Script { Refused, UntrustedCa, NeverHandshakes, RefusedHandshake, MissingHost };
    const Script scripts[] = {Script::Refused, Script::UntrustedCa, Script::NeverHandshakes,
                              Script::RefusedHandshake, Script::MissingHost};
    for (Script script : scripts) {
        outcome = Outcome();
        IflytekDictationStandIn server(script == Script::UntrustedCa ? TestCertificates::Server::UntrustedCa
                                                                     : TestCertificates::Server::Trusted);
        QString host;
        // Listening on a free port and then closing it gives an address where connections are
        // refused.
        if (script == Script::Refused) {
            QTcpServer closed;
            ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
            host = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
            closed.close();
        }
        useServer(server, host);
        // Writing empty settings removes the host, so the manager has nowhere to connect.
        if (script == Script::MissingHost)
            TestServiceSettings::write({});
        if (script == Script::NeverHandshakes) {
            server.handshake = StandInWebSocketServer::Handshake::Never;
            // Lowers the open timeout so that the handshake that never completes fails well within
            // the 15 s wait.
            RQWebSocketManager::setOpenTimeoutForTesting(300);
        }
        if (script == Script::RefusedHandshake)
            server.handshake = StandInWebSocketServer::Handshake::Refuse;
        server.expectedAudio = recording(24000);
        connectRun();
        // The error notification comes from the opening attempt alone, before any audio is
        // offered.
        ASSERT_TRUE(waitUntil([&] { return outcome.errorNotes > 0; }, 15000)) << int(script);
        // The send that follows gets the failure once, as flag 0; the later wait shows there is no
        // second ending.
        manager()->sendMessage(server.expectedAudio, recorder());
        ASSERT_TRUE(waitUntil([&] { return !outcome.flags.isEmpty(); }, 15000)) << int(script);
        spinFor(300); // no second ending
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
        // At most one TCP connection: none of these failures leads to a reconnect.
        EXPECT_LE(server.tcpConnections(), 1) << int(script);
        // Restores the usual timeout for the next script.
        RQWebSocketManager::setOpenTimeoutForTesting(60000);
    }
}

TEST_F(RQWebSocketManagerTest, CloseWhileSendingRestartsTheRecordingAndForgetsTheDroppedReplies)
{
    for (Drop how : {Drop::Close, Drop::Abort}) {
        SCOPED_TRACE(dropName(how));
        outcome = Outcome();
        restarts = 0;
        IflytekDictationStandIn server;
        useServer(server);
        server.expectedAudio = recording(kLongRecording);
        // Connection 0 answers the first frame with a partial result and is then dropped.
        // Connection 1 answers only its last frame, with a partial and then a final result.
        server.replyTo = [&server, how](int connection, int status) {
            if (connection == 0 && status == 0) {
                server.sendText(0, IflytekDictationStandIn::reply(0, 1, QStringLiteral("你好"), 1));
                drop(server, 0, how);
            }
            if (connection == 1 && status == 2) {
                server.sendText(1, IflytekDictationStandIn::reply(0, 1, QStringLiteral("你好"), 1));
                server.sendText(1, IflytekDictationStandIn::reply(0, 2, QStringLiteral("世界"), 2));
            }
        };
        connectRun();
        ASSERT_TRUE(waitUntil(opened, 15000));
        manager()->sendMessage(server.expectedAudio, recorder());
        // Three flag-1 callbacks: the partial from connection 0, already handed over before the
        // drop, and the two results from connection 1.
        ASSERT_TRUE(waitUntil([&] { return outcome.flags.size() == 3; }, 20000));
        spinFor(200); // nothing further
        EXPECT_EQ(outcome.flags, QList<int>({1, 1, 1}));
        EXPECT_EQ(wordOf(outcome.objects.value(2)), QStringLiteral("世界"));
        // A single restart marks the single reconnect.
        EXPECT_EQ(restarts, 1);
        EXPECT_EQ(outcome.errorNotes, 0);
        // The replies of the run are those of the new connection alone.
        ASSERT_EQ(manager()->resultArray().size(), 2);
        EXPECT_EQ(wordOf(QVariant::fromValue(manager()->resultArray().at(0))), QStringLiteral("你好"));
        EXPECT_EQ(wordOf(QVariant::fromValue(manager()->resultArray().at(1))), QStringLiteral("世界"));
        EXPECT_EQ(server.openedConnections(), 2);
        // Two handshakes, each freshly signed (the stand-in verified both), and the whole
        // recording from its first frame on the second connection.
        EXPECT_EQ(server.handshakes().size(), 2);
        // Connection 1's frames start at status 0 and end at status 2, so the recording was sent
        // again from the start.
        EXPECT_EQ(server.statusesOf(1).first(), 0);
        EXPECT_EQ(server.statusesOf(1).last(), 2);
        QStringList v = server.finalViolations();
        v.removeIf([](const QString& line) { return line.startsWith(QStringLiteral("connection 0")); });
        EXPECT_EQ(v, QStringList());
    }
}

TEST_F(RQWebSocketManagerTest, RepliesGiveNoReconnectsBackAndTheRunFailsOnce)
{
    for (Drop how : {Drop::Close, Drop::Abort}) {
        SCOPED_TRACE(dropName(how));
        outcome = Outcome();
        restarts = 0;
        IflytekDictationStandIn server;
        useServer(server);
        server.expectedAudio = recording(kLongRecording);
        // Every connection answers its first frame with a partial result and is dropped.
        server.replyTo = [&server, how](int connection, int status) {
            if (status != 0)
                return;
            server.sendText(connection, IflytekDictationStandIn::reply(0, 1, QStringLiteral("你"), 1));
            drop(server, connection, how);
        };
        connectRun();
        ASSERT_TRUE(waitUntil(opened, 15000));
        manager()->sendMessage(server.expectedAudio, recorder());
        ASSERT_TRUE(waitUntil([&] { return outcome.flags.contains(0); }, 20000));
        spinFor(1000); // no further connection, no second ending
        // Each drop leads to a reconnect until kMaxReconnects is reached, and the next drop ends
        // the run. That gives 1 + kMaxReconnects connections and handshakes.
        EXPECT_EQ(server.openedConnections(), 1 + RQWebSocketManager::kMaxReconnects);
        EXPECT_EQ(server.handshakes().size(), 1 + RQWebSocketManager::kMaxReconnects);
        EXPECT_EQ(restarts, RQWebSocketManager::kMaxReconnects);
        // Partial results may arrive as flag-1 callbacks, but the run ends with exactly one flag
        // 0, which comes last.
        EXPECT_EQ(outcome.flags.count(0), 1);
        EXPECT_EQ(outcome.flags.last(), 0);
        EXPECT_EQ(outcome.errorNotes, 1);
        EXPECT_EQ(outcome.objects.last().value<RQError>().message(),
                  QStringLiteral("The service keeps closing the connection"));
    }
}

TEST_F(RQWebSocketManagerTest, ACodedReplyRefusesTheRunWithoutAReconnect)
{
    const struct
    {
        const char* what;
        QString reply;
        bool decodes;
    } cases[] = {
        {"coded reply with a result", IflytekDictationStandIn::reply(10165, 1, QStringLiteral("x")), true},
        {"error reply without a result",
         QStringLiteral(R"({"code":10165,"message":"invalid handle","sid":"iat000e0001"})"), false},
    };
    // Two kinds of refusal: a decodable reply that carries a nonzero code, and an error reply with
    // no result.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        outcome = Outcome();
        IflytekDictationStandIn server;
        useServer(server);
        server.expectedAudio = recording(kLongRecording);
        const QString reply = c.reply;
        server.replyTo = [&server, reply](int connection, int status) {
            if (status != 0)
                return;
            server.sendText(connection, reply);
            server.closeConnection(connection);
        };
        connectRun();
        ASSERT_TRUE(waitUntil(opened, 15000));
        manager()->sendMessage(server.expectedAudio, recorder());
        ASSERT_TRUE(waitUntil([&] { return !outcome.flags.isEmpty(); }, 15000));
        spinFor(1000); // no reconnect, no second ending
        EXPECT_EQ(outcome.flags, QList<int>({0}));
        const RQError error = outcome.objects[0].value<RQError>();
        EXPECT_EQ(error.domain(), RQError::Domain::Service);
        EXPECT_EQ(error.code(), 10165);
        // One handshake, so no reconnect.
        EXPECT_EQ(server.handshakes().size(), 1);
        // The recording stopped going out.
        EXPECT_FALSE(server.statusesOf(0).contains(2));
        EXPECT_TRUE(manager()->run().hasEnded());
        // A decodable coded reply posts the coded notification, with the code in its object text,
        // and no plain error notification. The undecodable reply posts only the plain error
        // notification.
        if (c.decodes) {
            EXPECT_EQ(outcome.codeNotes, QStringList({QStringLiteral("转义错误码:10165")}));
            EXPECT_EQ(outcome.errorNotes, 0);
        } else {
            EXPECT_TRUE(outcome.codeNotes.isEmpty());
            EXPECT_EQ(outcome.errorNotes, 1);
        }
    }
}

TEST_F(RQWebSocketManagerTest, CloseWebSocketEndsTheRunForGood)
{
    // closeWebSocket is called during the handshake, after the connection has opened, and while
    // frames are going out.
    enum class Moment { Opening, Open, Sending };
    for (Moment moment : {Moment::Opening, Moment::Open, Moment::Sending}) {
        SCOPED_TRACE(int(moment));
        outcome = Outcome();
        IflytekDictationStandIn server;
        useServer(server);
        server.expectedAudio = recording(kLongRecording);
        if (moment == Moment::Opening) {
            // A 300 ms handshake keeps the connection in its opening state when closeWebSocket
            // runs.
            server.handshake = StandInWebSocketServer::Handshake::Slow;
            server.handshakeDelayMs = 300;
        }
        connectRun();
        if (moment == Moment::Opening) {
            ASSERT_TRUE(waitUntil([&] { return server.handshakes().size() == 1; }, 15000));
        } else {
            ASSERT_TRUE(waitUntil(opened, 15000));
        }
        if (moment == Moment::Sending) {
            manager()->sendMessage(server.expectedAudio, recorder());
            ASSERT_TRUE(waitUntil([&] { return server.frames().size() >= 2; }, 15000));
        }
        manager()->closeWebSocket();
        // During opening there is no open connection for the client to close, so no client close
        // is waited for.
        if (moment != Moment::Opening) {
            EXPECT_TRUE(waitUntil([&] { return server.closedByClient() == 1; }, 15000));
        }
        // The frame count at the moment of closing; it must not grow afterwards.
        const qsizetype frames = server.frames().size();
        spinFor(1000); // nothing more on this run
        EXPECT_EQ(server.handshakes().size(), 1);
        EXPECT_EQ(server.openedConnections(), moment == Moment::Opening ? 0 : 1);
        EXPECT_EQ(server.frames().size(), frames);
        // A run ended by closeWebSocket never calls the result block and posts no notification.
        EXPECT_TRUE(outcome.flags.isEmpty());
        EXPECT_EQ(outcome.errorNotes, 0);
        EXPECT_TRUE(manager()->iswebclose());
    }
}

TEST_F(RQWebSocketManagerTest, ServerThatClosesAtOnceCausesNoLoop)
{
    IflytekDictationStandIn server;
    useServer(server);
    server.onOpen = [&server](int connection) { server.closeConnection(connection); };
    connectRun();
    ASSERT_TRUE(waitUntil([&] { return manager()->run().hasEnded(); }, 15000));
    spinFor(1000); // no further connection
    // The reconnect limit bounds the retries: 1 + kMaxReconnects connections, after which the run
    // stays ended.
    EXPECT_EQ(server.openedConnections(), 1 + RQWebSocketManager::kMaxReconnects);
    // Audio offered to an ended run gets a single flag 0 and opens no new connection.
    manager()->sendMessage(recording(100), recorder());
    ASSERT_TRUE(waitUntil([&] { return !outcome.flags.isEmpty(); }, 15000));
    spinFor(200); // no second ending
    EXPECT_EQ(outcome.flags, QList<int>({0}));
    EXPECT_EQ(server.openedConnections(), 1 + RQWebSocketManager::kMaxReconnects);
}

TEST_F(RQWebSocketManagerTest, UndecodableRepliesNotifyOncePerConnection)
{
    IflytekDictationStandIn server;
    useServer(server);
    server.expectedAudio = recording(100);
    // Answers the last frame with text that is not JSON, then two JSON replies that cannot be
    // decoded into a result, then a valid final reply.
    server.replyTo = [&server](int connection, int status) {
        if (status != 2)
            return;
        server.sendText(connection, QStringLiteral("garbage {"));
        server.sendText(connection, QStringLiteral("{\"code\":0}"));
        server.sendText(connection, QStringLiteral("{\"code\":0,\"sid\":\"s\",\"message\":\"m\"}"));
        server.sendText(connection, IflytekDictationStandIn::reply(0, 2, "ok"));
    };
    // The same run twice; the notification for undecodable replies is latched per connection.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        outcome = Outcome();
        // A new connection clears the latch: the next undecodable reply notifies again.
        connectRun();
        ASSERT_TRUE(waitUntil(opened, 15000));
        manager()->sendMessage(server.expectedAudio, recorder());
        ASSERT_TRUE(waitUntil([&] { return !outcome.flags.isEmpty(); }, 15000));
        spinFor(100); // nothing further
        // Text that is not JSON is only logged; the two undecodable replies notify once.
        EXPECT_EQ(outcome.errorNotes, 1);
        EXPECT_TRUE(outcome.codeNotes.isEmpty());
        EXPECT_EQ(outcome.flags, QList<int>({1}));
        EXPECT_EQ(wordOf(outcome.objects[0]), QStringLiteral("ok"));
    }
    // Covers the connections of both runs.
    EXPECT_EQ(server.finalViolations(), QStringList());
}

TEST_F(RQWebSocketManagerTest, LateEventsOfAnEarlierConnectionNeverReachTheNextRun)
{
    IflytekDictationStandIn server;
    useServer(server);
    connectRun();
    ASSERT_TRUE(waitUntil(opened));
    // A second connectRun while the first connection is open starts a new run on a new connection.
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
    // Only the answer to connection 1's final frame reaches the result block.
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
    // Captures stderr for the whole test, so console output is checked together with the log file.
    StderrCapture stderrCapture;
    IflytekDictationStandIn server;
    useServer(server);
    server.expectedAudio = recording(9000);
    answerAtEnd(server);
    connectRun();
    ASSERT_TRUE(waitUntil(opened));
    manager()->sendMessage(server.expectedAudio, recorder());
    ASSERT_TRUE(waitUntil([&] { return !outcome.flags.isEmpty(); }));
    const QString logs =
        RQVexoLogManager::getLog().value_or(QString()) + QString::fromUtf8(stderrCapture.text());
    // Both log lines must be present, so the checks below run on text that really describes the
    // handshake and the first frame.
    EXPECT_TRUE(logs.contains(QStringLiteral("XFWebSocket鉴权参数")));
    EXPECT_TRUE(logs.contains(QStringLiteral("XFWebSocket首帧参数")));
    QStringList forbidden = TestServiceSettings::secrets();
    const QByteArray head = server.handshakes().value(0);
    // The handshake's request line carries authorization= (14 characters) followed by a query
    // value that ends at the next blank.
    const qsizetype at = head.indexOf("authorization=");
    const QByteArray authorization = head.mid(at + 14, head.indexOf(' ', at) - at - 14);
    forbidden << QUrl::fromPercentEncoding(authorization) << QString::fromLatin1(authorization);
    // Base64-decoding the percent-decoded value gives text with a signature="..." field. section
    // takes what follows the opening quote, and chopped(1) drops the last character, which is the
    // closing quote when signature is the last field.
    forbidden << QString::fromUtf8(
                     QByteArray::fromBase64(QUrl::fromPercentEncoding(authorization).toLatin1()))
                     .section(QStringLiteral("signature=\""), 1)
                     .chopped(1);
    // Each credential, the authorization in both encodings, and the signature must all be absent
    // from the logs.
    for (const QString& secret : forbidden)
        EXPECT_FALSE(logs.contains(secret)) << secret.toStdString();
}

TEST_F(RQWebSocketManagerTest, WhatTheServiceSendsAfterTheFinalReplyIsDroppedWithOneLogLine)
{
    const QString secondFinal = IflytekDictationStandIn::reply(0, 2, QStringLiteral("second"), 2);
    const QString partial = IflytekDictationStandIn::reply(0, 1, QStringLiteral("second"), 2);
    const QString coded = IflytekDictationStandIn::reply(10165, 2, QString());
    const QString undecodable = QStringLiteral("{\"code\":0}");
    const QString errorReply =
        QStringLiteral(R"({"code":10165,"message":"invalid handle","sid":"iat000e0001"})");
    const struct
    {
        const char* what;
        QStringList after;
    } cases[] = {
        {"a second final reply", {secondFinal}},
        {"a partial reply", {partial}},
        {"a coded reply", {coded}},
        {"an error reply without a result", {errorReply}},
        {"an undecodable reply", {undecodable}},
        {"all of them", {partial, secondFinal, coded, undecodable, errorReply}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        outcome = Outcome();
        // Clears the log so that the count of the drop line is per case.
        RQVexoLogManager::remove();
        StderrCapture stderrCapture;
        IflytekDictationStandIn server;
        useServer(server);
        server.expectedAudio = recording(100);
        const QStringList after = c.after;
        // The final reply goes first, then the case's extra texts on the same connection.
        server.replyTo = [&server, after](int connection, int status) {
            if (status != 2)
                return;
            server.sendText(connection, IflytekDictationStandIn::reply(0, 2, QStringLiteral("好")));
            for (const QString& text : after)
                server.sendText(connection, text);
        };
        connectRun();
        ASSERT_TRUE(waitUntil(opened, 15000));
        manager()->sendMessage(server.expectedAudio, recorder());
        // The client closes the connection on which the service goes on talking.
        EXPECT_TRUE(waitUntil([&] { return server.closedByClient() == 1; }, 15000));
        spinFor(300); // nothing further
        ASSERT_EQ(outcome.flags, QList<int>({1}));
        EXPECT_EQ(wordOf(outcome.objects[0]), QStringLiteral("好"));
        EXPECT_EQ(outcome.errorNotes, 0);
        EXPECT_TRUE(outcome.codeNotes.isEmpty());
        EXPECT_TRUE(manager()->run().hasEnded());
        // One log line and one stderr line per run however many replies follow: the all-of-them
        // case sends five and still logs once in each place.
        EXPECT_EQ(RQVexoLogManager::getLog().value_or(QString()).count(
                      QStringLiteral("XFWebSocket reply after the end of the run dropped")),
                  1);
        EXPECT_EQ(QString::fromUtf8(stderrCapture.text())
                      .count(QStringLiteral("didReceiveMessage after the end of the run, dropped")),
                  1);
        // One connection only: no reconnect after the client's close.
        EXPECT_EQ(server.openedConnections(), 1);
        EXPECT_EQ(server.finalViolations(), QStringList());
    }
}
