#include "services/speech/kx/RQKXWebSocketManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "services/net/RQError.h"
#include "services/net/RQHttpManager.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationBody.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationBodyParam.h"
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

#include <gtest/gtest.h>

namespace {

using Server = StandInHttpsServer;

class RQKXWebSocketManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NotificationCenter::defaultCenter().addObserver(&observer,
                                                        QStringLiteral("WebSocketErrorNSNotificationCenter"),
                                                        [this](const Notification&) { ++errorNotes; });
        NotificationCenter::defaultCenter().addObserver(
            &observer, QStringLiteral("WebSocketErrorWithCodeNSNotificationCenter"),
            [this](const Notification& n) { codeNotes << n.userInfo.value("object").toString(); });
        UserDefaults::standardUserDefaults().setObject(QStringLiteral("SERIAL0042"),
                                                       QStringLiteral("MouseSerialNumber"));
        RQKXWebSocketManager::setOpenTimeoutForTesting(60000);
        lookup.allowHeaders({"Accept-Language"});
        ASSERT_TRUE(lookup.start());
    }
    void TearDown() override
    {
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
        QMap<QString, QString> hosts{{QStringLiteral("kx/stt_lookup_host"), lookup.hostSetting()}};
        if (!scheme.isEmpty())
            hosts.insert(QStringLiteral("kx/stt_scheme"), scheme);
        TestServiceSettings::write(hosts);
    }
    void expectLookup(const QByteArray& answer, int status = 200)
    {
        Server::Expectation e;
        e.method = "GET";
        e.target = "/websocket";
        e.headers = {{"User-Agent", RQHttpManager::userAgent().toUtf8()}};
        e.absent = {"Authorization", "Cookie", "Content-Type"};
        e.body = QByteArray();
        lookup.expect(
            e, Server::Reply(Server::Action::Answer, status, "text/plain", answer, Server::Headers(), 0));
    }
    static std::shared_ptr<RQKXWebSocketAuthenticationParam> authRecord()
    {
        auto param = std::make_shared<RQKXWebSocketAuthenticationParam>();
        param->body = std::make_shared<RQKXWebSocketAuthenticationBodyParam>();
        param->body->body = std::make_shared<RQKXWebSocketAuthenticationBody>();
        param->body->body->lang = QStringLiteral("0");
        param->body->body->messageId = QStringLiteral("1008");
        return param;
    }
    void connectRun()
    {
        manager()->kx_socketStatus = RQSocketStatusClosed;
        manager()->connectWithDictationParam(authRecord());
    }
    // Accepts the authentication and answers the stop frame with a partial and a completing reply.
    static void answerNormally(KxSpeechStandIn& speech)
    {
        speech.replyTo = [&speech](int connection, const QString& kind) {
            if (kind == QLatin1String("auth"))
                speech.sendText(connection, KxSpeechStandIn::authReply(8000));
            if (kind == QLatin1String("stop")) {
                speech.sendText(connection, KxSpeechStandIn::recognitionReply(0, QStringLiteral("你"), 2));
                speech.sendText(connection, KxSpeechStandIn::recognitionReply(0, QStringLiteral("你好"), 1));
            }
        };
    }
    RQSocketResultBlock recorder()
    {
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
    Server lookup;
    QList<int> flags;
    QList<QVariant> objects;
    int errorNotes = 0;
    QStringList codeNotes;
};

} // namespace

TEST_F(RQKXWebSocketManagerTest, RecordingsOfEverySizeGoOutInOrderOnceWithTheStopFrame)
{
    const struct
    {
        int size;
        int chunks;
    } cases[] = {{1, 1},    {100, 1},  {7440, 1},  {7441, 2}, {7999, 2},
                 {8000, 2}, {8001, 2}, {22320, 3}, {24000, 4}};
    for (const auto& c : cases) {
        flags.clear();
        objects.clear();
        KxSpeechStandIn speech;
        useSpeech(speech);
        speech.expectedAudio = recording(c.size);
        answerNormally(speech);
        expectLookup(speech.hostSetting().toUtf8() + ",127.0.0.1:1");
        connectRun();
        ASSERT_TRUE(waitUntil([&] { return manager()->kx_socketStatus == RQSocketStatusReply; })) << c.size;
        manager()->setAllBackWithAllBack(false);
        manager()->sendMessage(speech.expectedAudio, recorder());
        ASSERT_TRUE(waitUntil([&] { return flags.size() == 2; })) << c.size;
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
    manager()->setAllBackWithAllBack(true);
    ASSERT_TRUE(waitUntil([&] { return manager()->kx_socketStatus == RQSocketStatusReply; }));
    manager()->sendMessage(speech.expectedAudio, recorder());
    ASSERT_TRUE(waitUntil([&] { return !flags.isEmpty(); }));
    spinFor(50);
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
        useSpeech(speech, QStringLiteral("wss"));
        speech.expectedAudio = recording(100);
        answerNormally(speech);
        expectLookup(speech.hostSetting().toUtf8());
        connectRun();
        ASSERT_TRUE(waitUntil([&] { return manager()->kx_socketStatus != RQSocketStatusClosed; }));
        ASSERT_TRUE(
            waitUntil([&] { return manager()->kx_socketStatus == RQSocketStatusReply || errorNotes > 0; }));
        manager()->sendMessage(speech.expectedAudio, recorder());
        ASSERT_TRUE(waitUntil([&] { return !flags.isEmpty(); }));
        spinFor(100);
        if (certificate == TestCertificates::Server::Trusted) {
            EXPECT_EQ(flags, QList<int>({1, 1}));
            EXPECT_EQ(speech.finalViolations(), QStringList());
        } else {
            EXPECT_EQ(flags, QList<int>({0}));
            EXPECT_EQ(errorNotes, 1);
            EXPECT_EQ(speech.openedConnections(), 0);
        }
    }
}

TEST_F(RQKXWebSocketManagerTest, ScriptedFailuresEndInExactlyOneFailure)
{
    enum class Script { LookupFails, EmptyLookup, Refused, NeverHandshakes, AbortMidStream, ClosesAtOnce };
    for (Script script : {Script::LookupFails, Script::EmptyLookup, Script::Refused, Script::NeverHandshakes,
                          Script::AbortMidStream, Script::ClosesAtOnce}) {
        flags.clear();
        objects.clear();
        errorNotes = 0;
        KxSpeechStandIn speech;
        useSpeech(speech);
        speech.expectedAudio = recording(30000);
        QByteArray address = speech.hostSetting().toUtf8();
        if (script == Script::Refused) {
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
            for (int i = 0; i < RQKXWebSocketManager::kMaxReconnects; ++i)
                expectLookup(address);
            speech.onOpen = [&speech](int connection) { speech.closeConnection(connection); };
        }
        if (script == Script::NeverHandshakes) {
            speech.handshake = StandInWebSocketServer::Handshake::Never;
            RQKXWebSocketManager::setOpenTimeoutForTesting(300);
        }
        if (script == Script::AbortMidStream) {
            speech.replyTo = [&speech](int connection, const QString& kind) {
                if (kind == QLatin1String("auth"))
                    speech.sendText(connection, KxSpeechStandIn::authReply(8000));
                if (kind == QLatin1String("audio"))
                    speech.abortConnection(connection);
            };
        }
        connectRun();
        spinFor(script == Script::ClosesAtOnce ? 1500 : 700);
        manager()->sendMessage(speech.expectedAudio, recorder());
        ASSERT_TRUE(waitUntil([&] { return !flags.isEmpty(); }, 8000)) << int(script);
        spinFor(300);
        EXPECT_EQ(flags, QList<int>({0})) << int(script);
        const bool socketFailure = script == Script::Refused || script == Script::NeverHandshakes ||
                                   script == Script::AbortMidStream;
        EXPECT_EQ(errorNotes, socketFailure ? 1 : 0) << int(script);
        EXPECT_EQ(lookup.violations().join("|").toStdString(), "") << int(script);
        EXPECT_EQ(lookup.pendingExchanges(), 0) << int(script);
        if (script == Script::NeverHandshakes) {
            EXPECT_EQ(objects[0].value<RQError>().message(), QStringLiteral("Timeout Connecting to Server"));
        }
        if (script == Script::ClosesAtOnce) {
            EXPECT_EQ(speech.openedConnections(), 1 + RQKXWebSocketManager::kMaxReconnects);
        }
        RQKXWebSocketManager::setOpenTimeoutForTesting(60000);
    }
}

TEST_F(RQKXWebSocketManagerTest, RejectedAuthenticationAndErrorCodesNotifyAsTheLatchAllows)
{
    KxSpeechStandIn speech;
    useSpeech(speech);
    speech.expectedAudio = recording(100);
    speech.replyTo = [&speech](int connection, const QString& kind) {
        if (kind == QLatin1String("auth"))
            speech.sendText(connection, KxSpeechStandIn::authReply(8001));
        if (kind == QLatin1String("stop")) {
            speech.sendText(connection, QStringLiteral("not json"));
            speech.sendText(connection, KxSpeechStandIn::recognitionReply(12, QStringLiteral("a"), 0));
            speech.sendText(connection, KxSpeechStandIn::recognitionReply(13, QStringLiteral("b"), 1));
        }
    };
    expectLookup(speech.hostSetting().toUtf8());
    connectRun();
    ASSERT_TRUE(waitUntil([&] { return codeNotes.size() == 1; }));
    manager()->sendMessage(speech.expectedAudio, recorder());
    ASSERT_TRUE(waitUntil([&] { return flags.size() == 2; }));
    spinFor(100);
    // The rejected authentication set the latch: the coded recognition replies add nothing.
    EXPECT_EQ(codeNotes, QStringList({QStringLiteral("转义错误码:8001")}));
    EXPECT_EQ(errorNotes, 1); // the text that is not JSON
    EXPECT_EQ(flags, QList<int>({1, 1}));
    EXPECT_EQ(speech.finalViolations(), QStringList());
}

TEST_F(RQKXWebSocketManagerTest, SaltUsesTheCalendarYearAndTheSignCoversAMissingDevice)
{
    EXPECT_EQ(RQKXWebSocketManager::saltFor(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58))),
              QStringLiteral("2026-12-31 23:59:58"));
    EXPECT_EQ(RQKXWebSocketManager::saltFor(QDateTime(QDate(2027, 1, 1), QTime(0, 0, 1))),
              QStringLiteral("2027-01-01 00:00:01"));
    EXPECT_EQ(RQKXWebSocketManager::signFor("k", QString(), "1", "0", "s", "x"),
              QString::fromLatin1(
                  QCryptographicHash::hash("k(null)10sx", QCryptographicHash::Md5).toHex().toUpper()));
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
    ASSERT_TRUE(waitUntil([&] { return manager()->kx_socketStatus == RQSocketStatusReply; }));
    manager()->sendMessage(speech.expectedAudio, recorder());
    ASSERT_TRUE(waitUntil([&] { return flags.size() == 2; }));
    const QString logs =
        RQVexoLogManager::getLog().value_or(QString()) + QString::fromUtf8(stderrCapture.text());
    EXPECT_TRUE(
        logs.contains(QStringLiteral("\"appKey\":\"") + QString(17, QLatin1Char('*')) + QLatin1Char('"')));
    QStringList forbidden = TestServiceSettings::secrets();
    for (const auto& frame : speech.frames()) {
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
