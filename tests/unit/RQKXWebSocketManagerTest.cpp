/*
 * Drives the KX speech WebSocket manager through whole runs against two local servers: an HTTPS
 * lookup server that returns the speech host address, and a WebSocket speech server that checks
 * the frames it receives and answers by script. connectRun looks up the address, connects and
 * authenticates. sendMessage then hands over the recording, which leaves as chunks plus a stop
 * frame. Results reach the recorder as flags and objects, and a failure as one flag 0 with an
 * RQError. Error notifications are counted through NotificationCenter observers. The manager is
 * one shared instance, so TearDown closes it and each loop iteration clears the recorded state.
 */
#include "services/speech/kx/RQKXWebSocketManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "services/net/RQError.h"
#include "services/net/RQHttpManager.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationBody.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationBodyParam.h"
#include "services/speech/kx/RQKXWebSocketSendDataBodyContentResult.h"
#include "services/speech/kx/RQKXWebSocketSendDataBodyResult.h"
#include "services/support/RQVexoLogManager.h"
#include "support/KxSpeechStandIn.h"
#include "support/StandInHttpsServer.h"
#include "support/StderrCapture.h"
#include "support/TestServiceSettings.h"
#include "support/Wait.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Server = StandInHttpsServer;
using KXReplies = QList<std::shared_ptr<RQKXWebSocketSendDataResult>>;

// A recording long enough (100 chunks, 1 s on the wire) that the service's answer to its
// first chunk always arrives while it is still being sent.
constexpr int kLongRecording = 100 * 7440;

// How the service ends a connection: with a close handshake, or by dropping it (Qt then
// reports the error RemoteHostClosedError).
enum class Drop { Close, Abort };

// Gives the drop mode a name for SCOPED_TRACE output.
const char* dropName(Drop how)
{
    return how == Drop::Close ? "close" : "abort";
}

void drop(StandInWebSocketServer& server, int connection, Drop how)
{
    // Close performs the handshake at once. Abort is deferred 50 ms on a timer whose context
    // object is the server, so the timer never fires after that server is destroyed.
    if (how == Drop::Close) {
        server.closeConnection(connection);
        return;
    }
    // A moment later, so that what was sent before is on the wire (an abort discards
    // what is still buffered).
    QTimer::singleShot(50, &server, [&server, connection] { server.abortConnection(connection); });
}

QString transcriptOf(const std::shared_ptr<RQKXWebSocketSendDataResult>& reply)
{
    RQKXWebSocketSendDataBodyContentResult content;
    // Returns an empty string for a null reply or for content that initWithString rejects, so such
    // a reply compares unequal to any nonempty expected transcript.
    return reply && content.initWithString(reply->body->content) ? content.transcript : QString();
}

class RQKXWebSocketManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Counts the plain error notification and records the object of each coded one, so tests
        // can require exactly how many of each a run posts.
        NotificationCenter::defaultCenter().addObserver(&observer,
                                                        QStringLiteral("WebSocketErrorNSNotificationCenter"),
                                                        [this](const Notification&) { ++errorNotes; });
        NotificationCenter::defaultCenter().addObserver(
            &observer, QStringLiteral("WebSocketErrorWithCodeNSNotificationCenter"),
            [this](const Notification& n) { codeNotes << n.userInfo.value("object").toString(); });
        // This serial number matches the deviceId that useSpeech sets on the speech server.
        UserDefaults::standardUserDefaults().setObject(QStringLiteral("SERIAL0042"),
                                                       QStringLiteral("MouseSerialNumber"));
        // A long open timeout keeps slow machines from failing a connect; only the NeverHandshakes
        // script shortens it, and it sets it back afterwards.
        RQKXWebSocketManager::setOpenTimeoutForTesting(60000);
        lookup.allowHeaders({"Accept-Language"});
        ASSERT_TRUE(lookup.start());
        // Counts each runRestarted signal; the reconnect tests compare this count with the number
        // of drops that happened while sending.
        QObject::connect(manager(), &RQKXWebSocketManager::runRestarted, &observer, [this] { ++restarts; });
    }
    void TearDown() override
    {
        // The manager is shared across tests, so any run still open is ended here, before the
        // observer is removed.
        manager()->closewebsocket();
        NotificationCenter::defaultCenter().removeObserver(&observer);
    }
    static RQKXWebSocketManager* manager() { return RQKXWebSocketManager::kx_webSocketManager(); }

    void useSpeech(KxSpeechStandIn& speech, const QString& scheme = QString())
    {
        speech.appKey = QString::fromLatin1(TestServiceSettings::kxAppKey);
        speech.secret = QString::fromLatin1(TestServiceSettings::kxSecret);
        speech.deviceId = QStringLiteral("SERIAL0042");
        ASSERT_TRUE(speech.start());
        // Only the lookup host is configured, so the speech server's address reaches the manager
        // through the lookup answer. A scheme is written only when one is given; otherwise the
        // default is left in place.
        QMap<QString, QString> hosts{{QStringLiteral("kx/stt_lookup_host"), lookup.hostSetting()}};
        if (!scheme.isEmpty())
            hosts.insert(QStringLiteral("kx/stt_scheme"), scheme);
        TestServiceSettings::write(hosts);
    }
    static Server::Expectation lookupRequest() { return KxSpeechStandIn::lookupRequest(); }
    void expectLookup(const QByteArray& answer, int status = 200, int delayMs = 0)
    {
        // delayMs holds the answer back, which lets a test act while the lookup is still pending.
        lookup.expect(lookupRequest(), Server::Reply(Server::Action::Answer, status, "text/plain", answer,
                                                     Server::Headers(), delayMs));
    }
    // Every lookup from now on hands out `answer`.
    void expectLookups(const QByteArray& answer)
    {
        lookup.expectRepeatedly(lookupRequest(), Server::Reply(Server::Action::Answer, 200, "text/plain",
                                                               answer, Server::Headers(), 0));
    }
    static std::shared_ptr<RQKXWebSocketAuthenticationParam> authRecord()
    {
        return KxSpeechStandIn::authenticationRecord(QStringLiteral("0"));
    }
    static void connectRun() { manager()->connectWithDictationParam(authRecord()); }
    static bool authenticated() { return manager()->kx_socketStatus() == RQSocketStatusReply; }
    // Accepts the authentication; the stop frame of a connection, when given, is answered
    // by `atStop`.
    static void acceptThen(KxSpeechStandIn& speech, std::function<void(int connection)> atStop = {})
    {
        // Code 8000 accepts the authentication. The handler runs for every frame kind received, so
        // audio frames go unanswered.
        speech.replyTo = [&speech, atStop](int connection, const QString& kind) {
            if (kind == QLatin1String("auth"))
                speech.sendText(connection, KxSpeechStandIn::authReply(8000));
            if (kind == QLatin1String("stop") && atStop)
                atStop(connection);
        };
    }
    // Accepts the authentication and answers the stop frame with a partial and a completing reply.
    static void answerNormally(KxSpeechStandIn& speech)
    {
        acceptThen(speech, [&speech](int connection) {
            // The last argument marks the kind of reply: 2 for this partial reply and 1 for the
            // completing one that follows, which the delivery checks rely on.
            speech.sendText(connection, KxSpeechStandIn::recognitionReply(0, QStringLiteral("你"), 2));
            speech.sendText(connection, KxSpeechStandIn::recognitionReply(0, QStringLiteral("你好"), 1));
        });
    }
    RQSocketResultBlock recorder()
    {
        // Each callback appends its flag and object together, so objects[i] belongs to flags[i].
        return [this](int flag, const QVariant& object) {
            flags << flag;
            objects << object;
        };
    }
    static QByteArray recording(int size)
    {
        QByteArray data(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            data[i] = char((i * 13 + i / 7440) & 0xff);
        return data;
    }

    QObject observer;
    int restarts = 0;
    Server lookup;
    QList<int> flags;
    QList<QVariant> objects;
    int errorNotes = 0;
    QStringList codeNotes;
};

} // namespace

TEST_F(RQKXWebSocketManagerTest, RecordingsOfEverySizeGoOutInOrderOnceWithTheStopFrame)
{
    // Audio goes out in chunks of 7440 bytes, so the chunk count is the size divided by 7440,
    // rounded up: 7441 needs 2, and 24000 = 3 × 7440 + 1680 needs 4.
    const struct
    {
        int size;
        int chunks;
    } cases[] = {{1, 1},    {100, 1},  {7440, 1},  {7441, 2}, {7999, 2},
                 {8000, 2}, {8001, 2}, {22320, 3}, {24000, 4}};
    for (const auto& c : cases) {
        flags.clear();
        objects.clear();
        // A fresh speech server for each size, so its connection 0 and its frame kinds belong to
        // this case alone.
        KxSpeechStandIn speech;
        useSpeech(speech);
        speech.expectedAudio = recording(c.size);
        answerNormally(speech);
        // The lookup answer lists the speech server first and a second address on port 1; the run
        // must still use connection 0 on the speech server.
        expectLookup(speech.hostSetting().toUtf8() + ",127.0.0.1:1");
        connectRun();
        ASSERT_TRUE(waitUntil(authenticated)) << c.size;
        // false selects mode NO, the delivery mode checked below.
        manager()->setAllBackWithAllBack(false);
        manager()->sendMessage(speech.expectedAudio, recorder());
        ASSERT_TRUE(waitUntil([&] { return flags.size() == 2; })) << c.size;
        // A short extra wait lets any duplicated or late frame arrive before the checks.
        spinFor(50);
        EXPECT_EQ(speech.finalViolations(), QStringList()) << c.size;
        EXPECT_EQ(lookup.violations(), QStringList());
        QStringList kinds{QStringLiteral("auth")};
        for (int i = 0; i < c.chunks; ++i)
            kinds << QStringLiteral("audio");
        kinds << QStringLiteral("stop");
        EXPECT_EQ(speech.kindsOf(0), kinds) << c.size;
        // Mode NO: the partial reply alone, then the list with both; the completing one only inside it.
        EXPECT_EQ(flags, QList<int>({1, 1}));
        EXPECT_TRUE(objects[0].value<std::shared_ptr<RQKXWebSocketSendDataResult>>());
        EXPECT_EQ(objects[1].value<QList<std::shared_ptr<RQKXWebSocketSendDataResult>>>().size(), 2);
        EXPECT_EQ(errorNotes, 0);
        EXPECT_TRUE(codeNotes.isEmpty());
    }
}

TEST_F(RQKXWebSocketManagerTest, ModeYesDeliversOnlyTheCompletedList)
{
    KxSpeechStandIn speech;
    useSpeech(speech);
    speech.expectedAudio = recording(9000);
    answerNormally(speech);
    expectLookup(speech.hostSetting().toUtf8());
    connectRun();
    // Set here, before the authentication completes; the mode still applies to the recording sent
    // afterwards.
    manager()->setAllBackWithAllBack(true);
    ASSERT_TRUE(waitUntil(authenticated));
    manager()->sendMessage(speech.expectedAudio, recorder());
    ASSERT_TRUE(waitUntil([&] { return !flags.isEmpty(); }));
    spinFor(50);
    // A single callback holds both replies; the partial reply is not delivered on its own.
    EXPECT_EQ(flags, QList<int>({1}));
    EXPECT_EQ(objects[0].value<QList<std::shared_ptr<RQKXWebSocketSendDataResult>>>().size(), 2);
    EXPECT_EQ(speech.finalViolations(), QStringList());
}

TEST_F(RQKXWebSocketManagerTest, WssThroughTheSchemeSettingIsVerified)
{
    for (const auto certificate :
         {TestCertificates::Server::Trusted, TestCertificates::Server::UntrustedCa}) {
        flags.clear();
        objects.clear();
        errorNotes = 0;
        KxSpeechStandIn speech(true, certificate);
        // The scheme setting switches the manager to wss. The speech server presents either a
        // certificate the client trusts or one from an untrusted authority.
        useSpeech(speech, QStringLiteral("wss"));
        speech.expectedAudio = recording(100);
        answerNormally(speech);
        expectLookup(speech.hostSetting().toUtf8());
        connectRun();
        // The first wait is for the run to leave the closed state, the second for either the
        // authentication or the error notification, whichever the certificate leads to.
        ASSERT_TRUE(waitUntil([&] { return manager()->kx_socketStatus() != RQSocketStatusClosed; }));
        ASSERT_TRUE(
            waitUntil([&] { return manager()->kx_socketStatus() == RQSocketStatusReply || errorNotes > 0; }));
        // The recording is handed over in both cases; with the untrusted certificate, the earlier
        // failure is what reaches the callback.
        manager()->sendMessage(speech.expectedAudio, recorder());
        ASSERT_TRUE(waitUntil([&] { return !flags.isEmpty(); }));
        spinFor(100);
        if (certificate == TestCertificates::Server::Trusted) {
            EXPECT_EQ(flags, QList<int>({1, 1}));
            EXPECT_EQ(speech.finalViolations(), QStringList());
        } else {
            // One failure, one error notification and no opened WebSocket connection, since the
            // TLS check fails before any frame is sent.
            EXPECT_EQ(flags, QList<int>({0}));
            EXPECT_EQ(errorNotes, 1);
            EXPECT_EQ(speech.openedConnections(), 0);
        }
    }
}

TEST_F(RQKXWebSocketManagerTest, ScriptedFailuresEndInExactlyOneFailure)
{
    // Each script breaks the run at a different step: lookup status 500, an empty lookup answer, a
    // refused TCP port, a server that never completes the WebSocket handshake, and a service that
    // closes every connection it opens.
    enum class Script { LookupFails, EmptyLookup, Refused, NeverHandshakes, ClosesAtOnce };
    for (Script script : {Script::LookupFails, Script::EmptyLookup, Script::Refused, Script::NeverHandshakes,
                          Script::ClosesAtOnce}) {
        SCOPED_TRACE(int(script));
        flags.clear();
        objects.clear();
        errorNotes = 0;
        KxSpeechStandIn speech;
        useSpeech(speech);
        speech.expectedAudio = recording(30000);
        QByteArray address = speech.hostSetting().toUtf8();
        if (script == Script::Refused) {
            // The QTcpServer lives only inside this block; once it is destroyed its port no longer
            // listens, so connecting there is refused.
            QTcpServer closed;
            ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
            address = "127.0.0.1:" + QByteArray::number(closed.serverPort());
        }
        if (script == Script::LookupFails)
            expectLookup("busy", 500);
        else if (script == Script::EmptyLookup)
            expectLookup(QByteArray());
        else
            expectLookup(address);
        if (script == Script::ClosesAtOnce) {
            // Closing at once leads to kMaxReconnects further attempts, and each needs its own
            // lookup answer.
            for (int i = 0; i < RQKXWebSocketManager::kMaxReconnects; ++i)
                expectLookup(address);
            speech.onOpen = [&speech](int connection) { speech.closeConnection(connection); };
        }
        if (script == Script::NeverHandshakes) {
            speech.handshake = StandInWebSocketServer::Handshake::Never;
            // 300 ms lets the open timeout fire quickly; it is set back to 60000 at the end of the
            // iteration.
            RQKXWebSocketManager::setOpenTimeoutForTesting(300);
        }
        connectRun();
        // The run fails before its recording arrives: the failure waits for the callback.
        ASSERT_TRUE(waitUntil([] { return manager()->run().hasEnded(); }, 15000));
        manager()->sendMessage(speech.expectedAudio, recorder());
        ASSERT_TRUE(waitUntil([&] { return !flags.isEmpty(); }, 15000));
        spinFor(300); // no second ending
        EXPECT_EQ(flags, QList<int>({0}));
        // Only the refused connection and the missing handshake post the error notification; the
        // lookup failures and the service's own closes do not.
        const bool socketFailure = script == Script::Refused || script == Script::NeverHandshakes;
        EXPECT_EQ(errorNotes, socketFailure ? 1 : 0);
        EXPECT_EQ(lookup.violations().join("|").toStdString(), "");
        EXPECT_EQ(lookup.pendingExchanges(), 0);
        if (script == Script::NeverHandshakes) {
            EXPECT_EQ(objects[0].value<RQError>().message(), QStringLiteral("Timeout Connecting to Server"));
        }
        if (script == Script::ClosesAtOnce) {
            // One first connection plus kMaxReconnects reconnects, after which the run gives up.
            EXPECT_EQ(speech.openedConnections(), 1 + RQKXWebSocketManager::kMaxReconnects);
        }
        RQKXWebSocketManager::setOpenTimeoutForTesting(60000);
    }
}

TEST_F(RQKXWebSocketManagerTest, RefusedAuthenticationEndsTheRunWithoutAReconnect)
{
    // The refusal comes while the key is held, or only once the recording is under way
    // (the service answers the authentication late); the service closes after it.
    for (const QString& refuseAt : {QStringLiteral("auth"), QStringLiteral("audio")}) {
        SCOPED_TRACE(refuseAt.toStdString());
        flags.clear();
        objects.clear();
        codeNotes.clear();
        errorNotes = 0;
        KxSpeechStandIn speech;
        useSpeech(speech);
        speech.expectedAudio = recording(kLongRecording);
        speech.replyTo = [&speech, refuseAt](int connection, const QString& kind) {
            // Only the first frame of the chosen kind is refused, so later audio frames do not
            // trigger a second refusal.
            if (kind == refuseAt && speech.kindsOf(connection).count(kind) == 1) {
                speech.sendText(connection, KxSpeechStandIn::authReply(8001));
                speech.closeConnection(connection);
            }
        };
        // Lookups are served repeatedly, so any reconnect would be answered and counted; the
        // checks below require that none took place.
        expectLookups(speech.hostSetting().toUtf8());
        // Counting from here leaves out the lookups of earlier iterations on the shared lookup
        // server.
        const qsizetype lookupsBefore = lookup.requests().size();
        connectRun();
        if (refuseAt == QLatin1String("auth")) {
            ASSERT_TRUE(waitUntil([] { return manager()->run().hasEnded(); }, 15000));
        } else {
            ASSERT_TRUE(waitUntil([&] { return speech.openedConnections() == 1; }, 15000));
        }
        manager()->sendMessage(speech.expectedAudio, recorder());
        ASSERT_TRUE(waitUntil([&] { return !flags.isEmpty(); }, 15000));
        spinFor(1000); // no reconnect, no second ending
        EXPECT_EQ(flags, QList<int>({0}));
        const RQError error = objects[0].value<RQError>();
        EXPECT_EQ(error.domain(), RQError::Domain::Service);
        EXPECT_EQ(error.code(), 8001);
        EXPECT_EQ(codeNotes, QStringList({QStringLiteral("转义错误码:8001")}));
        EXPECT_EQ(errorNotes, 0);
        EXPECT_EQ(lookup.requests().size() - lookupsBefore, 1);
        // One TCP connection and no stop frame, because the run ends on the refusal.
        EXPECT_EQ(speech.tcpConnections(), 1);
        EXPECT_FALSE(speech.kindsOf(0).contains(QStringLiteral("stop")));
        if (refuseAt == QLatin1String("auth")) {
            EXPECT_EQ(speech.kindsOf(0), QStringList({QStringLiteral("auth")}));
        }
        // Removes the repeated expectation so that it does not answer the lookups of the next
        // iteration.
        lookup.clearScript();
    }
}

TEST_F(RQKXWebSocketManagerTest, RecognitionErrorCodesReachTheCallbackAndNotifyOncePerConnection)
{
    KxSpeechStandIn speech;
    useSpeech(speech);
    speech.expectedAudio = recording(100);
    // The stop frame is answered with text that is not JSON, then a partial reply with code 12,
    // then a completing reply with code 13.
    acceptThen(speech, [&speech](int connection) {
        speech.sendText(connection, QStringLiteral("not json"));
        speech.sendText(connection, KxSpeechStandIn::recognitionReply(12, QStringLiteral("a"), 0));
        speech.sendText(connection, KxSpeechStandIn::recognitionReply(13, QStringLiteral("b"), 1));
    });
    expectLookup(speech.hostSetting().toUtf8());
    connectRun();
    ASSERT_TRUE(waitUntil(authenticated, 15000));
    manager()->sendMessage(speech.expectedAudio, recorder());
    ASSERT_TRUE(waitUntil([&] { return flags.size() == 2; }, 15000));
    spinFor(100); // nothing further
    // Only the first coded reply on the connection posts a notification, so code 13 posts nothing.
    EXPECT_EQ(codeNotes, QStringList({QStringLiteral("转义错误码:12")}));
    EXPECT_EQ(errorNotes, 1); // the text that is not JSON
    // Both coded replies still reach the callback, the partial one alone and then the list of two;
    // the non-JSON text is in neither.
    EXPECT_EQ(flags, QList<int>({1, 1}));
    EXPECT_EQ(objects[1].value<KXReplies>().size(), 2);
    EXPECT_EQ(speech.finalViolations(), QStringList());
}

TEST_F(RQKXWebSocketManagerTest, RepliesGiveNoReconnectsBackAndTheRunFailsOnce)
{
    enum class Moment { KeyHeld, Sending };
    const struct
    {
        Moment moment;
        Drop how;
    } cases[] = {
        {Moment::KeyHeld, Drop::Close}, {Moment::Sending, Drop::Close}, {Moment::Sending, Drop::Abort}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.moment));
        SCOPED_TRACE(dropName(c.how));
        flags.clear();
        objects.clear();
        errorNotes = 0;
        restarts = 0;
        KxSpeechStandIn speech;
        useSpeech(speech);
        speech.expectedAudio = recording(kLongRecording);
        // Every connection accepts the authentication; then the service drops it at once,
        // or after a partial result for the first chunk.
        const Moment moment = c.moment;
        const Drop how = c.how;
        speech.replyTo = [&speech, moment, how](int connection, const QString& kind) {
            if (kind == QLatin1String("auth")) {
                speech.sendText(connection, KxSpeechStandIn::authReply(8000));
                if (moment == Moment::KeyHeld)
                    drop(speech, connection, how);
            }
            if (moment == Moment::Sending && kind == QLatin1String("audio") &&
                speech.kindsOf(connection).count(kind) == 1) {
                speech.sendText(connection, KxSpeechStandIn::recognitionReply(0, QStringLiteral("你"), 0));
                drop(speech, connection, how);
            }
        };
        expectLookups(speech.hostSetting().toUtf8());
        const qsizetype lookupsBefore = lookup.requests().size();
        connectRun();
        if (c.moment == Moment::KeyHeld) {
            ASSERT_TRUE(waitUntil([] { return manager()->run().hasEnded(); }, 20000));
        } else {
            ASSERT_TRUE(waitUntil(authenticated, 15000));
        }
        manager()->sendMessage(speech.expectedAudio, recorder());
        // Partial replies may come first as flag 1, so the wait is for a 0 anywhere; below, that 0
        // must be the only one and the last flag.
        ASSERT_TRUE(waitUntil([&] { return flags.contains(0); }, 20000));
        spinFor(1000); // no further connection, no second ending
        // Every Sending connection yields a partial reply, yet the total stays at one plus
        // kMaxReconnects, so a reply does not win back a reconnect.
        EXPECT_EQ(speech.openedConnections(), 1 + RQKXWebSocketManager::kMaxReconnects);
        EXPECT_EQ(lookup.requests().size() - lookupsBefore, 1 + RQKXWebSocketManager::kMaxReconnects);
        // The recording is restarted only after drops while sending, once for each reconnect.
        EXPECT_EQ(restarts, c.moment == Moment::Sending ? RQKXWebSocketManager::kMaxReconnects : 0);
        EXPECT_EQ(flags.count(0), 1);
        EXPECT_EQ(flags.last(), 0);
        EXPECT_EQ(objects.last().value<RQError>().message(),
                  QStringLiteral("The service keeps closing the connection"));
        lookup.clearScript();
    }
}

TEST_F(RQKXWebSocketManagerTest, CloseWhileSendingRestartsTheRecordingAndForgetsTheDroppedReplies)
{
    for (Drop how : {Drop::Close, Drop::Abort}) {
        SCOPED_TRACE(dropName(how));
        flags.clear();
        objects.clear();
        restarts = 0;
        KxSpeechStandIn speech;
        useSpeech(speech);
        speech.expectedAudio = recording(kLongRecording);
        speech.replyTo = [&speech, how](int connection, const QString& kind) {
            if (kind == QLatin1String("auth"))
                speech.sendText(connection, KxSpeechStandIn::authReply(8000));
            // Only connection 0 is dropped, after its first audio chunk and a partial reply.
            // Connection 1 answers the stop frame with a partial reply and a completing one.
            if (connection == 0 && kind == QLatin1String("audio") && speech.kindsOf(0).count(kind) == 1) {
                speech.sendText(0, KxSpeechStandIn::recognitionReply(0, QStringLiteral("你好"), 0));
                drop(speech, 0, how);
            }
            if (connection == 1 && kind == QLatin1String("stop")) {
                speech.sendText(1, KxSpeechStandIn::recognitionReply(0, QStringLiteral("你好"), 0));
                speech.sendText(1, KxSpeechStandIn::recognitionReply(0, QStringLiteral("你好世界"), 1));
            }
        };
        expectLookups(speech.hostSetting().toUtf8());
        const qsizetype lookupsBefore = lookup.requests().size();
        connectRun();
        ASSERT_TRUE(waitUntil(authenticated, 15000));
        manager()->sendMessage(speech.expectedAudio, recorder());
        ASSERT_TRUE(waitUntil([&] { return flags.size() == 3; }, 20000));
        spinFor(200); // nothing further
        // Three callbacks, the last of them the completed list.
        EXPECT_EQ(flags, QList<int>({1, 1, 1}));
        EXPECT_EQ(restarts, 1);
        // The completed list holds the replies of the new connection alone.
        const KXReplies list = objects.value(2).value<KXReplies>();
        ASSERT_EQ(list.size(), 2);
        EXPECT_EQ(transcriptOf(list.at(0)), QStringLiteral("你好"));
        EXPECT_EQ(transcriptOf(list.at(1)), QStringLiteral("你好世界"));
        EXPECT_EQ(speech.openedConnections(), 2);
        EXPECT_EQ(lookup.requests().size() - lookupsBefore, 2);
        EXPECT_EQ(speech.kindsOf(1).first(), QStringLiteral("auth"));
        EXPECT_EQ(speech.kindsOf(1).last(), QStringLiteral("stop"));
        QStringList v = speech.finalViolations();
        // Connection 0 was cut off during its recording, so its violations are expected and are
        // removed before the check.
        v.removeIf([](const QString& line) { return line.startsWith(QStringLiteral("connection 0")); });
        EXPECT_EQ(v, QStringList());
        lookup.clearScript();
    }
}

TEST_F(RQKXWebSocketManagerTest, ShortPressWithALateLookupKeepsTheCloseFlag)
{
    // The address lookup answers only after the release: the stop frame is queued by then,
    // and a close without a result ends the run instead of reconnecting.
    KxSpeechStandIn speech;
    useSpeech(speech);
    speech.expectedAudio = recording(100);
    acceptThen(speech, [&speech](int connection) { speech.closeConnection(connection); });
    // The lookup answer is held back 500 ms, while sendMessage is called right after connectRun.
    expectLookup(speech.hostSetting().toUtf8(), 200, 500);
    connectRun();
    manager()->sendMessage(speech.expectedAudio, recorder());
    ASSERT_TRUE(waitUntil([] { return manager()->iswebclose(); }, 15000));
    EXPECT_EQ(speech.tcpConnections(), 0) << "the lookup answered before the stop frame was queued";
    ASSERT_TRUE(waitUntil([&] { return !flags.isEmpty(); }, 15000));
    spinFor(1000); // no reconnect, no second ending
    EXPECT_EQ(flags, QList<int>({0}));
    EXPECT_EQ(objects[0].value<RQError>().message(),
              QStringLiteral("The service closed the connection before its final reply"));
    EXPECT_EQ(speech.openedConnections(), 1);
    // Everything that was queued went out on that single connection: the authentication, one audio
    // chunk for the 100 bytes, and the stop frame.
    EXPECT_EQ(speech.kindsOf(0), QStringList({"auth", "audio", "stop"}));
    EXPECT_EQ(lookup.requests().size(), 1);
    EXPECT_EQ(lookup.violations(), QStringList());
    EXPECT_EQ(speech.finalViolations(), QStringList());
}

TEST_F(RQKXWebSocketManagerTest, ClosewebsocketEndsTheRunForGood)
{
    enum class Moment { LookingUp, Open, Sending };
    for (Moment moment : {Moment::LookingUp, Moment::Open, Moment::Sending}) {
        SCOPED_TRACE(int(moment));
        flags.clear();
        objects.clear();
        errorNotes = 0;
        KxSpeechStandIn speech;
        useSpeech(speech);
        speech.expectedAudio = recording(kLongRecording);
        acceptThen(speech);
        // Only the LookingUp moment delays the lookup answer, by 300 ms, so that closewebsocket is
        // called while the answer is still pending.
        expectLookup(speech.hostSetting().toUtf8(), 200, moment == Moment::LookingUp ? 300 : 0);
        const qsizetype lookupsBefore = lookup.requests().size();
        connectRun();
        if (moment == Moment::LookingUp) {
            ASSERT_TRUE(waitUntil([&] { return lookup.requests().size() == lookupsBefore + 1; }, 15000));
        } else {
            ASSERT_TRUE(waitUntil(authenticated, 15000));
        }
        if (moment == Moment::Sending) {
            manager()->sendMessage(speech.expectedAudio, recorder());
            // Two audio frames show that the recording is under way when the app closes.
            ASSERT_TRUE(
                waitUntil([&] { return speech.kindsOf(0).count(QStringLiteral("audio")) >= 2; }, 15000));
        }
        manager()->closewebsocket();
        if (moment != Moment::LookingUp) {
            // In the other moments, the speech server must see the client close its connection.
            EXPECT_TRUE(waitUntil([&] { return speech.closedByClient() == 1; }, 15000));
        }
        // Frames are counted after the close so that the wait below can show nothing more was
        // sent.
        const qsizetype frames = speech.frames().size();
        spinFor(1000); // the late lookup answer opens nothing; nothing more on this run
        EXPECT_EQ(speech.tcpConnections(), moment == Moment::LookingUp ? 0 : 1);
        EXPECT_EQ(speech.frames().size(), frames);
        EXPECT_EQ(lookup.requests().size() - lookupsBefore, 1);
        EXPECT_EQ(lookup.pendingExchanges(), 0);
        // Closing by the app delivers no callback at all, neither a result nor a failure, and
        // posts no error notification.
        EXPECT_TRUE(flags.isEmpty());
        EXPECT_EQ(errorNotes, 0);
        EXPECT_TRUE(manager()->iswebclose());
    }
}

TEST_F(RQKXWebSocketManagerTest, SaltUsesTheCalendarYearAndTheSignCoversAMissingDevice)
{
    // The two dates straddle a year boundary; each salt must show the calendar year of its date,
    // formatted as yyyy-MM-dd HH:mm:ss.
    EXPECT_EQ(RQKXWebSocketManager::saltFor(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58))),
              QStringLiteral("2026-12-31 23:59:58"));
    EXPECT_EQ(RQKXWebSocketManager::saltFor(QDateTime(QDate(2027, 1, 1), QTime(0, 0, 1))),
              QStringLiteral("2027-01-01 00:00:01"));
    // The sign is the upper-case hex MD5 of the arguments joined in order without separators, with
    // a null device written as (null).
    EXPECT_EQ(RQKXWebSocketManager::signFor("k", QString(), "1", "0", "s", "x"),
              QString::fromLatin1(
                  QCryptographicHash::hash("k(null)10sx", QCryptographicHash::Md5).toHex().toUpper()));
    // masked replaces each character of the appKey and sign values with an asterisk, keeping their
    // lengths, and leaves salt untouched.
    EXPECT_EQ(
        RQKXWebSocketManager::masked(QStringLiteral("{\"appKey\":\"abc\",\"sign\":\"DEF0\",\"salt\":\"x\"}")),
        QStringLiteral("{\"appKey\":\"***\",\"sign\":\"****\",\"salt\":\"x\"}"));
}

TEST_F(RQKXWebSocketManagerTest, KeyShowsAsAsterisksAndNoSecretOrSignReachesALog)
{
    StderrCapture stderrCapture;
    KxSpeechStandIn speech;
    useSpeech(speech);
    speech.expectedAudio = recording(8000);
    answerNormally(speech);
    expectLookup(speech.hostSetting().toUtf8());
    connectRun();
    ASSERT_TRUE(waitUntil(authenticated));
    manager()->sendMessage(speech.expectedAudio, recorder());
    ASSERT_TRUE(waitUntil([&] { return flags.size() == 2; }));
    // The log file and stderr are searched together.
    const QString logs =
        RQVexoLogManager::getLog().value_or(QString()) + QString::fromUtf8(stderrCapture.text());
    // The logged frame must show appKey as a run of 17 asterisks.
    EXPECT_TRUE(
        logs.contains(QStringLiteral("\"appKey\":\"") + QString(17, QLatin1Char('*')) + QLatin1Char('"')));
    QStringList forbidden = TestServiceSettings::secrets();
    for (const auto& frame : speech.frames()) {
        // The sign of each frame sits at body.body.sign; frames without one give an empty string
        // and are skipped.
        const QString sign = QJsonDocument::fromJson(frame.text.toUtf8())
                                 .object()
                                 .value("body")
                                 .toObject()
                                 .value("body")
                                 .toObject()
                                 .value("sign")
                                 .toString();
        if (!sign.isEmpty())
            forbidden << sign;
    }
    for (const QString& secret : forbidden)
        EXPECT_FALSE(logs.contains(secret)) << secret.toStdString();
}

TEST_F(RQKXWebSocketManagerTest, WhatTheServiceSendsAfterTheCompletedReplyIsDroppedWithOneLogLine)
{
    const QString secondFinal = KxSpeechStandIn::recognitionReply(0, QStringLiteral("second"), 1);
    const QString partial = KxSpeechStandIn::recognitionReply(0, QStringLiteral("second"), 0);
    const QString coded = KxSpeechStandIn::recognitionReply(40001, QString(), 1);
    const QString refused = KxSpeechStandIn::authReply(8001);
    // In each case, these texts follow a completing reply to the stop frame, and all of them must
    // be ignored.
    const struct
    {
        const char* what;
        bool allBack;
        QStringList after;
    } cases[] = {
        {"a second completed reply", false, {secondFinal}},
        {"a second completed reply, only the list delivered", true, {secondFinal}},
        {"a partial reply", false, {partial}},
        {"a coded reply", false, {coded}},
        {"a refused authentication", false, {refused}},
        {"text that is not JSON", false, {QStringLiteral("not json")}},
        {"all of them", false, {partial, secondFinal, coded, refused}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        flags.clear();
        objects.clear();
        errorNotes = 0;
        codeNotes.clear();
        // The log is emptied for each case so that exactly one drop line can be counted.
        RQVexoLogManager::remove();
        StderrCapture stderrCapture;
        KxSpeechStandIn speech;
        useSpeech(speech);
        speech.expectedAudio = recording(100);
        const QStringList after = c.after;
        acceptThen(speech, [&speech, after](int connection) {
            speech.sendText(connection, KxSpeechStandIn::recognitionReply(0, QStringLiteral("你好"), 1));
            for (const QString& text : after)
                speech.sendText(connection, text);
        });
        expectLookup(speech.hostSetting().toUtf8());
        connectRun();
        ASSERT_TRUE(waitUntil(authenticated, 15000));
        manager()->setAllBackWithAllBack(c.allBack);
        manager()->sendMessage(speech.expectedAudio, recorder());
        // The client closes the connection on which the service goes on talking.
        EXPECT_TRUE(waitUntil([&] { return speech.closedByClient() == 1; }, 15000));
        spinFor(300); // nothing further
        // Only the completed list with its one reply is delivered in both modes, since no partial
        // reply comes before it.
        ASSERT_EQ(flags, QList<int>({1}));
        const KXReplies replies = objects[0].value<KXReplies>();
        ASSERT_EQ(replies.size(), 1);
        EXPECT_EQ(transcriptOf(replies[0]), QStringLiteral("你好"));
        EXPECT_EQ(errorNotes, 0);
        EXPECT_TRUE(codeNotes.isEmpty());
        EXPECT_TRUE(manager()->run().hasEnded());
        // Several late texts still give one log line and one stderr line, as the "all of them"
        // case shows.
        EXPECT_EQ(RQVexoLogManager::getLog().value_or(QString()).count(
                      QStringLiteral("KXWebSocket reply after the end of the run dropped")),
                  1);
        EXPECT_EQ(QString::fromUtf8(stderrCapture.text())
                      .count(QStringLiteral("KXWebSocket after the end of the run, dropped")),
                  1);
        EXPECT_EQ(speech.openedConnections(), 1);
        EXPECT_EQ(speech.finalViolations(), QStringList());
    }
}
