// Feature runs of the real coordinator and speech managers against the speech stand-ins,
// on the fake platform, when the service misbehaves: it refuses the run and closes every
// connection, closes after a partial result while the recording is sent, is left with a
// socket nobody uses, or learns its address late. Every run ends once: its text or its
// failure window, and nothing of it reaches the next run.
#include "app/RQVexoMainViewController.h"

#include "doubles/FakeAudioRecorderBackend.h"
#include "doubles/FakeClipboard.h"
#include "doubles/FakeKeySynthesizer.h"
#include "doubles/FakeMainQueue.h"
#include "doubles/FakeWorkspace.h"
#include "platform/Platform.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "services/net/RQHttpManager.h"
#include "services/speech/iflytek/RQDictationUploadResult.h"
#include "services/speech/iflytek/RQWebSocketManager.h"
#include "services/speech/kx/RQKXWebSocketManager.h"
#include "services/speech/kx/RQKXWebSocketSendDataResult.h"
#include "services/support/RQChangeLanguage.h"
#include "services/support/RQVexoLogManager.h"
#include "settings/actions/RQActionStore.h"
#include "support/IflytekDictationStandIn.h"
#include "support/KxSpeechStandIn.h"
#include "support/StandInHttpsServer.h"
#include "support/TestServiceSettings.h"
#include "support/Wait.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

using Server = StandInHttpsServer;
using IatScript = IflytekDictationStandIn::ConnectionScript;
using KxScript = KxSpeechStandIn::ConnectionScript;

enum class Road { iFlytek, KX };

const char* roadName(Road road)
{
    return road == Road::iFlytek ? "iFlytek" : "KX";
}

// Recordings long enough (1.6 s and 1 s on the wire) that the service's answer to the
// first frame always comes while the rest is still being sent.
constexpr int kLongIflytek = 40 * 8000;
constexpr int kLongKx = 100 * 7440;

QByteArray recording(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 11 + i / 509) & 0xff);
    return data;
}

// The failure windows and the dictation windows the coordinator shows, from its run trace.
int g_failureWindows = 0;
QStringList g_failureTexts;
QStringList g_dictationWindows;
QtMessageHandler g_previous = nullptr;

void traceHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && qstrcmp(context.category, "vexo.run") == 0 &&
        message.startsWith(QStringLiteral("window failed:"))) {
        ++g_failureWindows;
        g_failureTexts << message;
    }
    if (context.category && qstrcmp(context.category, "vexo.run") == 0 &&
        message.startsWith(QStringLiteral("window dictation:")))
        g_dictationWindows << message;
    if (g_previous)
        g_previous(type, context, message);
}

class SpeechRunFaultsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\nvexo.run.debug=true"));
        g_previous = qInstallMessageHandler(traceHandler);
        begin();
    }
    void TearDown() override
    {
        end();
        qInstallMessageHandler(g_previous);
        QLoggingCategory::setFilterRules(QString());
        QDir(QFileInfo(RQActionStore::databasePath()).absolutePath()).removeRecursively();
    }

    // Fresh services, platform and coordinator.
    void begin()
    {
        g_failureWindows = 0;
        g_failureTexts.clear();
        g_dictationWindows.clear();
        RQVexoLogManager::remove();
        UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("MouseSerialNumber"));
        useRoad(Road::KX);
        services = std::make_unique<Services>();
        IflytekDictationStandIn& iat = services->iat;
        KxSpeechStandIn& kx = services->kx;
        Server& lookup = services->lookup;

        iat.appId = QString::fromLatin1(TestServiceSettings::iflytekAppId);
        iat.apiKey = QString::fromLatin1(TestServiceSettings::iflytekApiKey);
        iat.apiSecret = QString::fromLatin1(TestServiceSettings::iflytekApiSecret);
        iat.expectedAccent = QStringLiteral("zh_cn"); // "dictationValue" of the iFlytek road
        ASSERT_TRUE(iat.start());
        kx.appKey = QString::fromLatin1(TestServiceSettings::kxAppKey);
        kx.secret = QString::fromLatin1(TestServiceSettings::kxSecret);
        ASSERT_TRUE(kx.start());
        lookup.allowHeaders({"Accept-Language", "User-Agent"});
        ASSERT_TRUE(lookup.start());
        TestServiceSettings::write({{QStringLiteral("iflytek/iat_host"), iat.hostSetting()},
                                    {QStringLiteral("kx/stt_lookup_host"), lookup.hostSetting()}});

        platform = Platform::createFake();
        clock = static_cast<FakeMainQueue*>(platform->mainQueue.get());
        coordinator = std::make_unique<RQVexoMainViewController>(*platform);
    }
    void end()
    {
        coordinator.reset();
        RQWebSocketManager::webSocketManager()->closeWebSocket();
        RQKXWebSocketManager::kx_webSocketManager()->closewebsocket();
        spinFor(50);
        platform.reset();
        services.reset();
    }

    // The settings that send dictation through one road or the other.
    static void useRoad(Road road)
    {
        UserDefaults& d = UserDefaults::standardUserDefaults();
        if (road == Road::iFlytek) {
            d.setObject(QStringLiteral("YES"), QStringLiteral("K_IpLocation"));
            d.setObject(QStringLiteral("CN"), QStringLiteral("CountriesCode"));
            d.setObject(QStringLiteral("zh_cn"), QStringLiteral("dictationValue"));
        } else {
            d.removeObjectForKey(QStringLiteral("K_IpLocation"));
            d.removeObjectForKey(QStringLiteral("CountriesCode"));
            d.setObject(QStringLiteral("0"), QStringLiteral("dictationValue"));
        }
    }
    // Every address lookup hands out the KX stand-in; `delayMs` late.
    void serveLookups(int delayMs = 0)
    {
        Server::Expectation e;
        e.method = "GET";
        e.target = "/websocket";
        e.body = QByteArray();
        lookup().expectRepeatedly(e, Server::Reply(Server::Action::Answer, 200, "text/plain",
                                                   kx().hostSetting().toUtf8(), Server::Headers(), delayMs));
    }

    void post(const char* type, const char* keycode)
    {
        NotificationCenter::defaultCenter().postNotificationName(
            QStringLiteral("KeyNSNotificationCenter"), nullptr,
            {{QStringLiteral("type"), QString::fromLatin1(type)},
             {QStringLiteral("keycode"), QString::fromLatin1(keycode)}});
    }
    // The press of a run, with the recording it will hold at its release.
    void press(const QByteArray& audio, const char* key = "80")
    {
        recorder().nextAudio = audio;
        post("10", key);
    }
    void release(const char* key = "80")
    {
        clock->advance(100);
        post("11", key);
    }
    // The press that dismisses the last run's windows, and the wait until a press starts
    // a run again.
    void dismiss()
    {
        clock->advance(2000);
        post("10", "80");
        post("11", "80");
        clock->advance(600);
    }
    // Waits until the service has the run's connection open.
    bool connected(Road road, int connections)
    {
        return waitUntil(
            [&] {
                return road == Road::iFlytek
                           ? iat().openedConnections() == connections
                           : kx().openedConnections() == connections &&
                                 RQKXWebSocketManager::kx_webSocketManager()->kx_socketStatus() ==
                                     RQSocketStatusReply;
            },
            15000);
    }
    int connections(Road road)
    {
        return road == Road::iFlytek ? iat().openedConnections() : kx().openedConnections();
    }
    int handshakes(Road road)
    {
        return int(road == Road::iFlytek ? iat().handshakes().size() : kx().handshakes().size());
    }
    StandInWebSocketServer& server(Road road)
    {
        return road == Road::iFlytek ? static_cast<StandInWebSocketServer&>(iat()) : kx();
    }
    int closedByClient(Road road)
    {
        return road == Road::iFlytek ? iat().closedByClient() : kx().closedByClient();
    }
    // The texts inserted so far; the target application takes each one.
    QStringList inserted()
    {
        for (int i = 0; i < 5; ++i) {
            spinFor(20);
            clipboard().fetch();
        }
        return clipboard().written;
    }
    static int logEntries()
    {
        return int(
            RQVexoLogManager::readEntries(RQVexoLogManager::logFilePath()).value_or(QStringList()).size());
    }

    FakeAudioRecorderBackend& recorder()
    {
        return static_cast<FakeAudioRecorderBackend&>(*platform->audioRecorder);
    }
    FakeClipboard& clipboard() { return static_cast<FakeClipboard&>(*platform->clipboard); }
    FakeKeySynthesizer& keys() { return static_cast<FakeKeySynthesizer&>(*platform->keySynthesizer); }
    FakeWorkspace& workspace() { return static_cast<FakeWorkspace&>(*platform->workspace); }

    // The speech stand-ins: the iFlytek dictation socket, the KX socket and its address
    // lookup.
    struct Services
    {
        IflytekDictationStandIn iat;
        KxSpeechStandIn kx;
        Server lookup;
    };
    IflytekDictationStandIn& iat() { return services->iat; }
    KxSpeechStandIn& kx() { return services->kx; }
    Server& lookup() { return services->lookup; }

    std::unique_ptr<Services> services;
    std::unique_ptr<Platform> platform;
    FakeMainQueue* clock = nullptr;
    std::unique_ptr<RQVexoMainViewController> coordinator;
};

} // namespace

TEST_F(SpeechRunFaultsTest, ARefusedRunShowsOneFailureWindowAndTheNextRunInsertsItsTextOnce)
{
    for (Road road : {Road::iFlytek, Road::KX}) {
        SCOPED_TRACE(roadName(road));
        begin();
        useRoad(road);
        serveLookups();
        // The service refuses every connection (at the first frame, at the authentication)
        // and closes it.
        IatScript refuse;
        refuse.at = IatScript::At::FirstFrame;
        refuse.code = 10165;
        iat().follow({refuse});
        KxScript refuseAuth;
        refuseAuth.authCode = 8001;
        kx().follow({refuseAuth});
        const QByteArray audio = recording(road == Road::iFlytek ? kLongIflytek : kLongKx);
        iat().expectedAudio = audio;
        kx().expectedAudio = audio;

        const int entriesBefore = logEntries();
        press(audio);
        ASSERT_TRUE(waitUntil([&] { return connections(road) == 1; }, 15000));
        if (road == Road::KX) {
            // The refusal comes while the key is held.
            ASSERT_TRUE(waitUntil(
                [] { return RQKXWebSocketManager::kx_webSocketManager()->run().hasEnded(); }, 15000));
        }
        release();
        ASSERT_TRUE(waitUntil([] { return g_failureWindows == 1; }, 15000));
        spinFor(1500); // no reconnect, no second window
        EXPECT_EQ(g_failureWindows, 1);
        EXPECT_LE(connections(road), 1 + RQSpeechRun::kMaxReconnects);
        EXPECT_EQ(connections(road), 1);
        if (road == Road::KX) {
            EXPECT_EQ(lookup().requests().size(), 1);
        }
        // A few entries: the key lines, the signing, the first frame, the reply.
        EXPECT_LE(logEntries() - entriesBefore, 8)
            << RQVexoLogManager::getLog().value_or(QString()).right(3000).toStdString();
        EXPECT_TRUE(inserted().isEmpty());

        // The next run: the service accepts it.
        IatScript answer;
        answer.words = QStringList{QStringLiteral("你好")};
        iat().follow({refuse, answer});
        KxScript accept;
        accept.transcripts = QStringList{QStringLiteral("你好")};
        kx().follow({refuseAuth, accept});
        dismiss();
        press(audio);
        ASSERT_TRUE(connected(road, 2));
        release();
        const QString text = road == Road::iFlytek ? QStringLiteral("你好") : QStringLiteral("你好 ");
        ASSERT_TRUE(waitUntil([&] { return !inserted().isEmpty(); }, 15000));
        spinFor(500); // nothing further
        EXPECT_EQ(inserted(), QStringList{text});
        EXPECT_EQ(keys().posted.size(), 1);
        EXPECT_EQ(g_failureWindows, 1);
        EXPECT_EQ(connections(road), 2);
        end();
    }
}

// A recording that cannot hold speech: it cannot start (no sound server), or its source is
// muted at the press, or is muted while the key is held. The run ends with one failure
// window that says why; no audio goes out, and a press-time fault opens no connection. The
// next run, with the microphone back, inserts its text.
TEST_F(SpeechRunFaultsTest, ARecordingWithoutSpeechEndsItsRunWithOneFailureWindowAndSendsNothing)
{
    struct Fault
    {
        const char* name;
        bool starts;       // the capture stream opens
        bool mutedAtPress; // the source is muted when the recording starts
        const char* cause; // the key of what the failure window says
    };
    const Fault faults[] = {
        {"no sound server", false, false, "recording_fail_noMicrophoneString"},
        {"muted at the press", true, true, "recording_fail_microphoneMutedString"},
        {"muted while held", true, false, "recording_fail_microphoneMutedString"},
    };
    for (Road road : {Road::iFlytek, Road::KX}) {
        for (const Fault& f : faults) {
            SCOPED_TRACE(std::string(roadName(road)) + ", " + f.name);
            begin();
            useRoad(road);
            serveLookups();
            IatScript answer;
            answer.words = QStringList{QStringLiteral("你好")};
            iat().follow({answer, answer});
            KxScript accept;
            accept.transcripts = QStringList{QStringLiteral("你好")};
            kx().follow({accept, accept});
            const QByteArray audio = recording(road == Road::iFlytek ? kLongIflytek : kLongKx);
            iat().expectedAudio = audio;
            kx().expectedAudio = audio;

            recorder().recordingStarts = f.starts;
            recorder().sourceMuted = f.mutedAtPress;
            press(audio);
            const bool heldFault = f.starts && !f.mutedAtPress;
            if (heldFault) {
                ASSERT_TRUE(connected(road, 1));
                recorder().lastRecorder->sourceMuted = true;
            }
            release();
            ASSERT_TRUE(waitUntil([] { return g_failureWindows == 1; }, 15000));
            spinFor(500); // no second window
            EXPECT_EQ(g_failureWindows, 1);
            EXPECT_TRUE(g_failureTexts.value(0).endsWith(
                QStringLiteral(" | ") + RQChangeLanguage::localizedString(QString::fromLatin1(f.cause))))
                << g_failureTexts.join(u'\n').toStdString();
            EXPECT_EQ(connections(road), heldFault ? 1 : 0);
            if (!heldFault) {
                EXPECT_EQ(lookup().requests().size(), 0);
            }
            EXPECT_TRUE(iat().audioOf(0).isEmpty());
            EXPECT_FALSE(kx().kindsOf(0).contains(QStringLiteral("audio")));
            EXPECT_TRUE(inserted().isEmpty());
            EXPECT_EQ(coordinator->vexoRecordingWindowController(), nullptr);

            // The microphone is back: the next run is sent and inserts its text.
            recorder().recordingStarts = true;
            recorder().sourceMuted = false;
            dismiss();
            press(audio);
            ASSERT_TRUE(connected(road, heldFault ? 2 : 1));
            release();
            const QString text = road == Road::iFlytek ? QStringLiteral("你好") : QStringLiteral("你好 ");
            ASSERT_TRUE(waitUntil([&] { return !inserted().isEmpty(); }, 15000));
            EXPECT_EQ(inserted(), QStringList{text});
            EXPECT_EQ(g_failureWindows, 1);
            end();
        }
    }
}

TEST_F(SpeechRunFaultsTest, ACloseAfterAPartialResultKeepsOnlyTheTextOfTheNewConnection)
{
    // The close comes as a close handshake, or as a dropped connection (which Qt reports
    // as the error RemoteHostClosedError).
    for (const auto& [road, abort] : {std::pair(Road::iFlytek, false), std::pair(Road::iFlytek, true),
                                      std::pair(Road::KX, false), std::pair(Road::KX, true)}) {
        SCOPED_TRACE(roadName(road));
        SCOPED_TRACE(abort ? "dropped" : "closed");
        begin();
        useRoad(road);
        serveLookups();
        // The first connection answers the first frame with a partial result and closes
        // while the recording is still being sent; the second one recognises it all.
        IatScript partial;
        partial.at = IatScript::At::FirstFrame;
        partial.words = QStringList{QStringLiteral("你好")};
        partial.close = true;
        partial.abort = abort;
        IatScript whole;
        whole.words = QStringList{QStringLiteral("你好"), QStringLiteral("世界")};
        iat().follow({partial, whole});
        KxScript kxPartial;
        kxPartial.at = KxScript::At::FirstChunk;
        kxPartial.transcripts = QStringList{QStringLiteral("你好")};
        kxPartial.close = true;
        kxPartial.abort = abort;
        KxScript kxWhole;
        kxWhole.transcripts = QStringList{QStringLiteral("你好"), QStringLiteral("你好世界")};
        kx().follow({kxPartial, kxWhole});
        const QByteArray audio = recording(road == Road::iFlytek ? kLongIflytek : kLongKx);
        iat().expectedAudio = audio;
        kx().expectedAudio = audio;

        press(audio);
        ASSERT_TRUE(connected(road, 1));
        release();
        ASSERT_TRUE(waitUntil([&] { return !inserted().isEmpty(); }, 20000));
        spinFor(500); // nothing further
        EXPECT_EQ(inserted(), QStringList{road == Road::iFlytek ? QStringLiteral("你好世界")
                                                                : QStringLiteral("你好世界 ")});
        EXPECT_EQ(g_failureWindows, 0);
        EXPECT_EQ(connections(road), 2);
        QStringList v = road == Road::iFlytek ? iat().finalViolations() : kx().finalViolations();
        v.removeIf([](const QString& line) { return line.startsWith(QStringLiteral("connection 0")); });
        EXPECT_EQ(v, QStringList());
        end();
    }
}

TEST_F(SpeechRunFaultsTest, AFinishThatSendsNothingOnThePressSocketClosesIt)
{
    // Each case: the press opens a socket on one road; the finish sends nothing on it (an
    // empty recording, a release on the other road). The service would close the idle
    // socket a second later; it must see the client close it and no further handshake.
    struct Case
    {
        const char* what;
        Road pressRoad;
        Road releaseRoad;
        const char* releaseKey;
        bool empty;
    };
    const Case cases[] = {
        {"empty iFlytek recording", Road::iFlytek, Road::iFlytek, "80", true},
        {"empty KX recording", Road::KX, Road::KX, "80", true},
        {"KX press, iFlytek release (setting changed)", Road::KX, Road::iFlytek, "80", false},
        {"iFlytek press, KX release (setting changed)", Road::iFlytek, Road::KX, "80", false},
        {"KX dictation press, iFlytek assistant release", Road::KX, Road::iFlytek, "90", false},
        {"KX dictation press, empty KX assistant release", Road::KX, Road::KX, "90", true},
    };
    serveLookups();
    IatScript idle;
    idle.idleCloseMs = 3000;
    iat().follow({idle});
    KxScript kxIdle;
    kxIdle.idleCloseMs = 3000;
    kx().follow({kxIdle});
    const QByteArray audio = recording(8000);
    iat().expectedAudio = audio;
    kx().expectedAudio = audio;
    int expectedFailures = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int closedBefore = closedByClient(c.pressRoad);
        const int opened = connections(c.pressRoad);
        useRoad(c.pressRoad);
        press(c.empty ? QByteArray() : audio);
        ASSERT_TRUE(connected(c.pressRoad, opened + 1));
        useRoad(c.releaseRoad);
        release(c.releaseKey);
        EXPECT_TRUE(waitUntil([&] { return closedByClient(c.pressRoad) == closedBefore + 1; }, 15000));
        // A recording on the other road fails there: no connection was opened for it (the
        // assistant has no AIUI host here).
        if (!c.empty)
            ++expectedFailures;
        EXPECT_TRUE(waitUntil([&] { return g_failureWindows == expectedFailures; }, 15000));
        dismiss();
    }
    spinFor(5000); // long after the service's idle close: nobody reconnects
    EXPECT_EQ(handshakes(Road::iFlytek), 2);
    EXPECT_EQ(handshakes(Road::KX), 4);
    EXPECT_EQ(lookup().requests().size(), 4);
    EXPECT_TRUE(iat().frames().isEmpty());
    EXPECT_FALSE(RQWebSocketManager::webSocketManager()->run().isSending());
    EXPECT_EQ(g_failureWindows, expectedFailures);
    EXPECT_TRUE(inserted().isEmpty());
}

TEST_F(SpeechRunFaultsTest, AShortPressWhoseLookupAnswersLateFailsOnACloseWithoutAResult)
{
    useRoad(Road::KX);
    serveLookups(800);
    KxScript closeAtStop;
    closeAtStop.close = true; // no transcripts: the service closes at the stop frame
    kx().follow({closeAtStop});
    const QByteArray audio = recording(2 * 7440);
    kx().expectedAudio = audio;
    press(audio);
    release();
    EXPECT_EQ(kx().tcpConnections(), 0) << "the lookup answered before the release";
    ASSERT_TRUE(waitUntil([] { return g_failureWindows == 1; }, 15000));
    spinFor(1500); // no reconnect, no second window
    EXPECT_EQ(g_failureWindows, 1);
    EXPECT_EQ(kx().openedConnections(), 1);
    EXPECT_EQ(kx().kindsOf(0), QStringList({"auth", "audio", "audio", "stop"}));
    EXPECT_EQ(lookup().requests().size(), 1);
    EXPECT_EQ(kx().finalViolations(), QStringList());
    EXPECT_TRUE(inserted().isEmpty());
}

TEST_F(SpeechRunFaultsTest, WhatTheServiceSendsAfterItsFinalReplyIsDroppedAndTheRunEndsOnce)
{
    // The service answers the run with its final reply, then goes on talking on the same
    // connection: a second final reply, a partial result, a failure.
    enum class After { SecondFinal, Partial, Failure };
    struct Case
    {
        const char* what;
        Road road;
        const char* key;
        After after;
    };
    const Case cases[] = {
        {"iFlytek dictation, two finals", Road::iFlytek, "80", After::SecondFinal},
        {"iFlytek dictation, a partial after the final", Road::iFlytek, "80", After::Partial},
        {"iFlytek dictation, a refusal after the final", Road::iFlytek, "80", After::Failure},
        {"KX dictation, two finals", Road::KX, "80", After::SecondFinal},
        {"KX dictation, a partial after the final", Road::KX, "80", After::Partial},
        {"KX dictation, a refusal and a coded final after the final", Road::KX, "80", After::Failure},
        {"KX assistant, two finals", Road::KX, "90", After::SecondFinal},
    };
    const QString first = QStringLiteral("first answer");
    const QString second = QStringLiteral("second answer");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        begin();
        useRoad(c.road);
        serveLookups();
        IatScript iatScript;
        iatScript.words = QStringList{first};
        KxScript kxScript;
        kxScript.transcripts = QStringList{first};
        switch (c.after) {
        case After::SecondFinal:
            iatScript.afterFinal = {IflytekDictationStandIn::reply(0, 2, second, 2)};
            kxScript.afterFinal = {KxSpeechStandIn::recognitionReply(0, second, 1)};
            break;
        case After::Partial:
            iatScript.afterFinal = {IflytekDictationStandIn::reply(0, 1, second, 2)};
            kxScript.afterFinal = {KxSpeechStandIn::recognitionReply(0, second, 0)};
            break;
        case After::Failure:
            iatScript.afterFinal = {IflytekDictationStandIn::reply(10165, 2, QString())};
            kxScript.afterFinal = {KxSpeechStandIn::authReply(8001),
                                   KxSpeechStandIn::recognitionReply(40001, QString(), 1)};
            break;
        }
        iat().follow({iatScript});
        kx().follow({kxScript});
        const QByteArray audio = recording(8000);
        iat().expectedAudio = audio;
        kx().expectedAudio = audio;

        press(audio, c.key);
        ASSERT_TRUE(connected(c.road, 1));
        release(c.key);
        // The client closes the connection on which the service goes on talking.
        EXPECT_TRUE(waitUntil([&] { return closedByClient(c.road) == 1; }, 15000));
        spinFor(500); // nothing further
        if (qstrcmp(c.key, "90") == 0) {
            EXPECT_EQ(workspace().requests.size(), 1) << workspace().requests.join(u'\n').toStdString();
            EXPECT_TRUE(inserted().isEmpty());
        } else {
            EXPECT_EQ(inserted(), QStringList{first});
            EXPECT_EQ(keys().posted.size(), 1);
            // The final text is the last thing the dictation window shows.
            EXPECT_EQ(g_dictationWindows.value(g_dictationWindows.size() - 1),
                      QStringLiteral("window dictation: ") + first + QStringLiteral(" | end"))
                << g_dictationWindows.join(u'\n').toStdString();
        }
        EXPECT_EQ(g_failureWindows, 0);
        // One line in the log for what was dropped.
        EXPECT_EQ(RQVexoLogManager::getLog().value_or(QString()).count(
                      QStringLiteral("after the end of the run dropped")),
                  1);
        EXPECT_EQ(connections(c.road), 1);
        EXPECT_EQ(server(c.road).violations(), QStringList());
        end();
    }
}

TEST_F(SpeechRunFaultsTest, AResultCallbackHandedMoreAfterTheEndOfItsRunChangesNothing)
{
    // However a speech client misbehaves: once a run has its text or its failure window,
    // its callback handed a further final result or failure does nothing.
    const auto secondFinal = [](Road road) {
        if (road == Road::iFlytek) {
            const QJsonDocument reply = QJsonDocument::fromJson(
                IflytekDictationStandIn::reply(0, 2, QStringLiteral("second answer"), 2).toUtf8());
            return QVariant::fromValue(JSONRecord::decode<RQDictationUploadResult>(reply.object()));
        }
        return QVariant::fromValue(
            QList<std::shared_ptr<RQKXWebSocketSendDataResult>>{KxSpeechStandIn::recognitionRecord(
                QStringLiteral("second answer"), QStringLiteral("0.9"), true)});
    };
    const RQError failure(RQError::Domain::Transport, 0, QStringLiteral("a late failure"));
    for (Road road : {Road::iFlytek, Road::KX}) {
        for (const bool failed : {false, true}) {
            SCOPED_TRACE(roadName(road));
            SCOPED_TRACE(failed ? "after a failure" : "after the text");
            begin();
            useRoad(road);
            serveLookups();
            IatScript iatScript;
            iatScript.words = QStringList{QStringLiteral("first answer")};
            KxScript kxScript;
            kxScript.transcripts = QStringList{QStringLiteral("first answer")};
            if (failed) {
                iatScript = IatScript();
                iatScript.code = 10165;
                kxScript = KxScript();
                kxScript.authCode = 8001;
            }
            iat().follow({iatScript});
            kx().follow({kxScript});
            const QByteArray audio = recording(8000);
            iat().expectedAudio = audio;
            kx().expectedAudio = audio;

            press(audio);
            ASSERT_TRUE(waitUntil([&] { return connections(road) == 1; }, 15000));
            release();
            if (failed) {
                ASSERT_TRUE(waitUntil([] { return g_failureWindows == 1; }, 15000));
            } else {
                ASSERT_TRUE(waitUntil([&] { return !inserted().isEmpty(); }, 15000));
            }
            const RQSocketResultBlock callBack =
                road == Road::iFlytek ? RQWebSocketManager::webSocketManager()->callBlock()
                                      : RQKXWebSocketManager::kx_webSocketManager()->kx_callBlock();
            ASSERT_TRUE(callBack);
            callBack(1, secondFinal(road));
            callBack(0, QVariant::fromValue(failure));
            spinFor(500); // nothing further
            EXPECT_EQ(inserted(), failed ? QStringList() : QStringList{QStringLiteral("first answer")});
            EXPECT_EQ(g_failureWindows, failed ? 1 : 0);
            end();
        }
    }
}
