// The streaming KX driver on the fake microphone, fed speech in real time, against the
// speech-server lookup and the KX speech stand-in: what reaches the service (the
// authentication first, every chunk checked, the audio once and without a gap, the first
// chunk not before 1.0 s, the stop frame after the stop), what the callback receives, and
// one ending of every stream whatever the service does (a failure is only the notification).
#include "services/speech/kx/RQKXAudioManager.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "services/speech/RQSpeechStream.h"
#include "services/speech/kx/RQKXSocketRock.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationBody.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationBodyParam.h"
#include "services/speech/kx/RQKXWebSocketSendDataBodyContentResult.h"
#include "services/speech/kx/RQKXWebSocketSendDataBodyResult.h"
#include "services/support/RQVexoLogManager.h"
#include "support/KxSpeechStandIn.h"
#include "support/LogCapture.h"
#include "support/StandInHttpsServer.h"
#include "support/StreamingDictationRig.h"
#include "support/SystemLogRecorder.h"
#include "support/TestServiceSettings.h"
#include "support/Wait.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using Server = StandInHttpsServer;
using Script = KxSpeechStandIn::ConnectionScript;
using Replies = RQKXAudioManager::Replies;

constexpr qint64 kFirstChunkNs = 1'000'000'000;

struct Stream
{
    qint64 startNs = 0;
    qint64 stopNs = 0;
    // expectStreamed requires this to exceed half of the capture, which shows that audio flowed
    // while recording rather than in one burst after the stop.
    qsizetype receivedBeforeStop = 0;
    QByteArray captured;
};

// Empty when the reply is null or its body content does not parse; otherwise the parsed content's
// transcript.
QString transcriptOf(const std::shared_ptr<RQKXWebSocketSendDataResult>& reply)
{
    RQKXWebSocketSendDataBodyContentResult content;
    return reply && content.initWithString(reply->body->content) ? content.transcript : QString();
}

// A frame that is not a JSON object parses to an empty object whose cmd reads as 0, so it never
// counts as audio.
bool isAudio(const QString& frame)
{
    return QJsonDocument::fromJson(frame.toUtf8()).object().value(QStringLiteral("cmd")).toInt() == 26;
}

class RQKXAudioManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test plays generated speech, so SetUp fails outright when the speech could not be
        // made.
        ASSERT_FALSE(StreamingDictationRig::speech().isEmpty()) << "espeak-ng and sox make the speech";
        // Counts the failure notification and checks that its user info never carries an object
        // entry.
        NotificationCenter::defaultCenter().addObserver(
            &observer, QStringLiteral("RQKXAudioManagerNSNotificationCenter"), [this](const Notification& n) {
                ++notes;
                EXPECT_FALSE(n.userInfo.contains(QStringLiteral("object")));
            });
        UserDefaults::standardUserDefaults().setObject(QStringLiteral("SERIAL0042"),
                                                       QStringLiteral("MouseSerialNumber"));
        // Generous timeouts by default; fault cases shorten them, and TearDown puts them back.
        RQKXSocketRock::setOpenTimeoutForTesting(60000);
        RQSpeechStream::setReplyTimeoutForTesting(20000);
        lookup.allowHeaders({"Accept-Language"});
        ASSERT_TRUE(lookup.start());
        // The driver outlives the fixture, so its all-back mode and callback are set afresh for
        // every test.
        driver()->setIsAllBack(false);
        driver()->setRq_KXAudioManagerCallback(rig.recorder());
    }
    void TearDown() override
    {
        // Closes the shared socket and stops any recording a failed assertion left running, so the
        // next test starts idle.
        RQKXSocketRock::kx_SocketRockManager()->closeWebSocket();
        if (driver()->recording())
            driver()->stop();
        // Detaching the callback keeps a late reply from reaching the rig, which is destroyed with
        // the fixture.
        driver()->setRq_KXAudioManagerCallback(nullptr);
        NotificationCenter::defaultCenter().removeObserver(&observer);
        RQKXSocketRock::setOpenTimeoutForTesting(60000);
        RQSpeechStream::setReplyTimeoutForTesting(20000);
    }

    static RQKXAudioManager* driver()
    {
        // Looked up on every use. The fixture relies on getting the same driver each time, since
        // the mode and callback set in SetUp must still hold during the test.
        return RQKXAudioManager::kx_KXAudioManager(StreamingDictationRig::capture());
    }

    // The stand-in in the streaming shape; every lookup hands out its address.
    void useSpeech(KxSpeechStandIn& speech)
    {
        speech.appKey = QString::fromLatin1(TestServiceSettings::kxAppKey);
        speech.secret = QString::fromLatin1(TestServiceSettings::kxSecret);
        speech.deviceId = QStringLiteral("SERIAL0042");
        speech.chunkSize = 1024;
        speech.streamed = true;
        ASSERT_TRUE(speech.start());
        TestServiceSettings::write({{QStringLiteral("kx/stt_lookup_host"), lookup.hostSetting()}});
        lookup.clearScript();
        lookup.expectRepeatedly(lookupRequest(), Server::Reply(Server::Action::Answer, 200, "text/plain",
                                                               speech.hostSetting().toUtf8() + ",127.0.0.1:1",
                                                               Server::Headers(), 0));
    }
    static Server::Expectation lookupRequest() { return KxSpeechStandIn::lookupRequest(); }
    static std::shared_ptr<RQKXWebSocketAuthenticationParam> authRecord()
    {
        return KxSpeechStandIn::authenticationRecord(QStringLiteral("0"));
    }

    // Starts a stream, plays `pcm` into the microphone in real time and stops once it has
    // all been captured.
    Stream stream(KxSpeechStandIn& speech, const QByteArray& pcm, int connection = 0,
                  std::shared_ptr<RQKXWebSocketAuthenticationParam> record = authRecord())
    {
        Stream s;
        // Read before start, so the first-chunk delay is measured from before the driver could
        // send anything.
        s.startNs = speech.elapsedNs();
        driver()->start(std::move(record));
        rig.play(pcm);
        EXPECT_TRUE(waitUntil([this] { return rig.played(); }));
        // Taken once the microphone has played everything but before stop, to see how much audio
        // already reached the service.
        s.receivedBeforeStop = speech.audioOf(connection).size();
        s.stopNs = speech.elapsedNs();
        driver()->stop();
        // Read after stop, when the capture buffer is final.
        s.captured = driver()->CaptureAudio().bufferData();
        return s;
    }

    void expectStreamed(KxSpeechStandIn& speech, int connection, const Stream& s, const QByteArray& pcm)
    {
        EXPECT_EQ(s.captured, pcm);
        speech.expectedAudio = s.captured;
        EXPECT_EQ(speech.finalViolations(), QStringList());
        EXPECT_EQ(lookup.violations(), QStringList());
        const QStringList kinds = speech.kindsOf(connection);
        ASSERT_GE(kinds.size(), 3);
        EXPECT_EQ(kinds.first(), QStringLiteral("auth"));
        EXPECT_EQ(kinds.last(), QStringLiteral("stop"));
        // One authentication first, one stop last, and at least one other frame between them.
        EXPECT_EQ(kinds.count(QStringLiteral("auth")) + kinds.count(QStringLiteral("stop")), 2);
        EXPECT_GE(StreamingDictationRig::firstAudioAt(speech, connection, isAudio) - s.startNs,
                  kFirstChunkNs);
        // The last frame arrived no earlier than the stop, so the stop frame was not sent ahead of
        // it.
        EXPECT_GE(speech.framesOf(connection).last().atNs, s.stopNs);
        EXPECT_GT(s.receivedBeforeStop, s.captured.size() / 2) << "the audio was not streamed";
        EXPECT_EQ(driver()->currentIndex(), s.captured.size());
        EXPECT_EQ(driver()->frameSize(), 1024);
    }

    QObject observer;
    int notes = 0;
    Server lookup;
    StreamingDictationRig rig;
    SystemLogRecorder log{{QStringLiteral("vexo.kx.stream"), QStringLiteral("vexo.capture")}};
};

} // namespace

TEST_F(RQKXAudioManagerTest, SpeechIsStreamedBehindTheAuthenticationAndTheRepliesComeInBothModes)
{
    // Each-reply mode calls back once per reply and all-back mode once with the list, so the wait
    // targets two results or one.
    for (const bool allBack : {false, true}) {
        rig.results.clear();
        driver()->setIsAllBack(allBack);
        KxSpeechStandIn speech;
        useSpeech(speech);
        Script script;
        script.transcripts = {QStringLiteral("你"), QStringLiteral("你好")}; // completed 0, then 1
        speech.follow({script});
        const Stream s = stream(speech, StreamingDictationRig::speech());
        ASSERT_TRUE(waitUntil([&] { return rig.results.size() == (allBack ? 1 : 2); })) << allBack;
        expectStreamed(speech, 0, s, StreamingDictationRig::speech());
        // The client closes the connection after the last reply; waiting for that keeps late
        // events out of the checks.
        ASSERT_TRUE(waitUntil([&] { return speech.closedByClient() == 1; }));
        ASSERT_TRUE(waitForQueued());
        ASSERT_EQ(rig.results.size(), allBack ? 1 : 2);
        if (!allBack) {
            EXPECT_EQ(rig.results[0].flag, 0);
            EXPECT_EQ(
                transcriptOf(rig.results[0].object.value<std::shared_ptr<RQKXWebSocketSendDataResult>>()),
                QStringLiteral("你"));
        }
        // In both modes the last result holds every reply so far, in order, with flag 0.
        const Replies list = rig.results.last().object.value<Replies>();
        EXPECT_EQ(rig.results.last().flag, 0);
        ASSERT_EQ(list.size(), 2);
        EXPECT_EQ(transcriptOf(list[0]), QStringLiteral("你"));
        EXPECT_EQ(transcriptOf(list[1]), QStringLiteral("你好"));
        EXPECT_EQ(notes, 0);
        EXPECT_FALSE(driver()->recording());
        // The stop frame was signed on a copy: the record keeps its state.
        EXPECT_EQ(RQKXSocketRock::kx_SocketRockManager()->currentParam()->body->body->state, 0);
    }
    // Leaves the shared driver in the default mode for later tests.
    driver()->setIsAllBack(false);
}

TEST_F(RQKXAudioManagerTest, EveryStreamEndsExactlyOnceAndAFailureIsOnlyTheNotification)
{
    enum class Fault {
        CloseMidStream,
        AbortMidStream,
        RefusedAuthentication,
        RefuseHandshake,
        NeverHandshake,
        LookupFails,
        StallAfterStop,
        LateAnswer,
        LateButInTime
    };
    for (const bool allBack : {false, true}) {
        for (const Fault fault : {Fault::CloseMidStream, Fault::AbortMidStream, Fault::RefusedAuthentication,
                                  Fault::RefuseHandshake, Fault::NeverHandshake, Fault::LookupFails,
                                  Fault::StallAfterStop, Fault::LateAnswer, Fault::LateButInTime}) {
            // Label for failure messages: the fault's enum index plus the mode.
            const std::string name = std::to_string(int(fault)) + (allBack ? " all" : " each");
            rig.results.clear();
            notes = 0;
            driver()->setIsAllBack(allBack);
            KxSpeechStandIn speech;
            useSpeech(speech);
            Script script;
            script.transcripts = {QStringLiteral("晚")};
            switch (fault) {
            case Fault::CloseMidStream:
            case Fault::AbortMidStream:
                script.at = Script::At::FirstChunk;
                script.close = true;
                // Both end the connection at the first audio chunk, one by closing and the other
                // by aborting.
                script.abort = fault == Fault::AbortMidStream;
                break;
            case Fault::RefusedAuthentication:
                script.authCode = 10001; // refused, then closed
                break;
            case Fault::RefuseHandshake:
                speech.handshake = StandInWebSocketServer::Handshake::Refuse;
                break;
            case Fault::NeverHandshake:
                speech.handshake = StandInWebSocketServer::Handshake::Never;
                // A handshake that never completes is cut short by a 1.5 s open timeout instead of
                // the 60 s one set in SetUp.
                RQKXSocketRock::setOpenTimeoutForTesting(1500);
                break;
            case Fault::LookupFails:
                lookup.clearScript();
                lookup.expectRepeatedly(
                    lookupRequest(),
                    Server::Reply(Server::Action::Answer, 500, "text/plain", "busy", Server::Headers(), 0));
                break;
            case Fault::StallAfterStop:
                script.stall = true;
                // After the stop, a stalled service is given up on after 600 ms instead of 20 s.
                RQSpeechStream::setReplyTimeoutForTesting(600);
                break;
            case Fault::LateAnswer:
            case Fault::LateButInTime:
                // Worked numbers: the 1500 ms delay outlasts a 600 ms reply timeout, so LateAnswer
                // fails, but fits within 20000 ms, so LateButInTime succeeds.
                script.delayMs = 1500;
                RQSpeechStream::setReplyTimeoutForTesting(fault == Fault::LateAnswer ? 600 : 20000);
                break;
            }
            speech.follow({script});
            // Only the first 32000 bytes are played, which keeps the eighteen runs, nine faults in
            // two modes, short.
            stream(speech, StreamingDictationRig::speech().left(32000));
            const bool success = fault == Fault::LateButInTime;
            // LateButInTime is the only case that succeeds; every other fault must end in the
            // notification.
            ASSERT_TRUE(waitUntil([&] { return success ? !rig.results.isEmpty() : notes > 0; })) << name;
            // The connection is gone: whatever the service does next reaches no one.
            if (speech.openedConnections() > 0) {
                ASSERT_TRUE(waitUntil([&] { return speech.closedByClient() == 1; })) << name;
            }
            ASSERT_TRUE(waitForQueued());
            // Each failed stream posts the notification exactly once, and a success posts none.
            EXPECT_EQ(notes, success ? 0 : 1) << name;
            // In all-back mode a partial stream delivers nothing at all, so the results stay
            // empty.
            const bool partial = fault == Fault::CloseMidStream || fault == Fault::AbortMidStream;
            if (success) {
                ASSERT_EQ(rig.results.size(), 1) << name;
                EXPECT_EQ(transcriptOf(rig.results[0].object.value<Replies>().value(0)),
                          QStringLiteral("晚"));
            } else if (partial && !allBack) {
                // The partial reply came before the close; the close is only the notification.
                ASSERT_EQ(rig.results.size(), 1) << name;
                EXPECT_EQ(rig.results[0].flag, 0);
            } else {
                EXPECT_TRUE(rig.results.isEmpty()) << name;
            }
            EXPECT_EQ(speech.violations(), QStringList()) << name;
            // Restored inside the loop because the next fault may depend on the defaults.
            RQKXSocketRock::setOpenTimeoutForTesting(60000);
            RQSpeechStream::setReplyTimeoutForTesting(20000);
        }
    }
    driver()->setIsAllBack(false);
}

TEST_F(RQKXAudioManagerTest, ShortAndEmptyFirstBuffers)
{
    const QByteArray& pcm = StreamingDictationRig::speech();
    // A first buffer of 300 bytes is sent as it is, while an empty one is only logged; either way,
    // the rest then plays in real time.
    for (const int early : {300, 0}) {
        rig.results.clear();
        KxSpeechStandIn speech;
        useSpeech(speech);
        speech.follow({Script()});
        Script script;
        script.transcripts = {QStringLiteral("好")};
        speech.follow({script});
        // Counted before start so that only a log line from this stream satisfies the wait below.
        const qsizetype emptyBefore = log.count(QStringLiteral("vexo.kx.stream: 录音数据为0"));
        const qint64 startNs = speech.elapsedNs();
        driver()->start(authRecord());
        rig.deliver(pcm.left(early));
        if (early == 0) {
            ASSERT_TRUE(waitUntil(
                [&] { return log.count(QStringLiteral("vexo.kx.stream: 录音数据为0")) > emptyBefore; }));
        } else {
            ASSERT_TRUE(waitUntil([&] { return !speech.audioOf(0).isEmpty(); }));
        }
        // Exactly the early bytes arrived before the rest of the speech is played.
        EXPECT_EQ(speech.audioOf(0).size(), early);
        rig.play(pcm.mid(early));
        ASSERT_TRUE(waitUntil([this] { return rig.played(); }));
        driver()->stop();
        ASSERT_TRUE(waitUntil([&] { return !rig.results.isEmpty(); }));
        // The whole speech, early part included, must have arrived, so it is checked against the
        // full PCM rather than the later part alone.
        speech.expectedAudio = pcm;
        EXPECT_EQ(driver()->CaptureAudio().bufferData(), pcm);
        EXPECT_EQ(speech.finalViolations(), QStringList()) << early;
        // Even an early first buffer may not reach the service before 1 s.
        EXPECT_GE(StreamingDictationRig::firstAudioAt(speech, 0, isAudio) - startNs, kFirstChunkNs);
        EXPECT_EQ(notes, 0);
    }
}

TEST_F(RQKXAudioManagerTest, AStreamWithoutAnyAudioEndsWithTheNotificationAndSendsNoAudio)
{
    KxSpeechStandIn speech;
    useSpeech(speech);
    speech.follow({Script()});
    driver()->start(authRecord());
    // Waits for the authentication frame alone, then stops with nothing captured.
    ASSERT_TRUE(waitUntil([&] { return speech.kindsOf(0).size() == 1; }));
    driver()->stop();
    ASSERT_TRUE(waitUntil([&] { return notes == 1; }));
    ASSERT_TRUE(waitUntil([&] { return speech.closedByClient() == 1; }));
    ASSERT_TRUE(waitForQueued());
    EXPECT_EQ(notes, 1);
    EXPECT_TRUE(rig.results.isEmpty());
    // The service saw the authentication and nothing more: no audio and no stop frame.
    EXPECT_EQ(speech.kindsOf(0), QStringList({QStringLiteral("auth")}));
    EXPECT_EQ(speech.violations(), QStringList());
}

TEST_F(RQKXAudioManagerTest, ChunksBeforeASlowHandshakeWaitBehindTheAuthentication)
{
    KxSpeechStandIn speech;
    useSpeech(speech);
    speech.handshake = StandInWebSocketServer::Handshake::Slow;
    speech.handshakeDelayMs = 1400; // the first chunks come before the open
    Script script;
    script.transcripts = {QStringLiteral("慢")};
    speech.follow({script});
    const Stream s = stream(speech, StreamingDictationRig::speech());
    ASSERT_TRUE(waitUntil([&] { return !rig.results.isEmpty(); }));
    expectStreamed(speech, 0, s, StreamingDictationRig::speech());
    ASSERT_EQ(rig.results.size(), 1);
    EXPECT_EQ(transcriptOf(rig.results[0].object.value<Replies>().value(0)), QStringLiteral("慢"));
}

TEST_F(RQKXAudioManagerTest, ASecondStreamStartsAfreshAndLogsNoCredential)
{
    // Captures every log line written during this test, for the secret check at the end.
    LogCapture everything;
    // Empties the in-app log so that only this test's entries are searched.
    RQVexoLogManager::remove();
    KxSpeechStandIn speech;
    useSpeech(speech);
    Script first;
    first.transcripts = {QStringLiteral("一")};
    Script second;
    second.transcripts = {QStringLiteral("二")};
    speech.follow({first, second});
    const QByteArray& pcm = StreamingDictationRig::speech();
    // The same record for both streams: the stop frame of the first left it as it was.
    const auto record = authRecord();
    const Stream a = stream(speech, pcm, 0, record);
    ASSERT_TRUE(waitUntil([&] { return rig.results.size() == 1; }));
    const Stream b = stream(speech, pcm, 1, record);
    ASSERT_TRUE(waitUntil([&] { return rig.results.size() == 2; }));
    expectStreamed(speech, 0, a, pcm);
    expectStreamed(speech, 1, b, pcm);
    // start: empties the results of the stream before.
    ASSERT_EQ(driver()->resultArray().size(), 1);
    EXPECT_EQ(transcriptOf(driver()->resultArray()[0]), QStringLiteral("二"));

    // Neither the system log nor the in-app log holds the key, the secret or a sign.
    QStringList secrets = TestServiceSettings::secrets();
    for (const StandInWebSocketServer::Frame& frame : speech.frames()) {
        const QJsonObject body = QJsonDocument::fromJson(frame.text.toUtf8())
                                     .object()
                                     .value(QStringLiteral("body"))
                                     .toObject()
                                     .value(QStringLiteral("body"))
                                     .toObject();
        if (body.contains(QStringLiteral("sign")))
            secrets << body.value(QStringLiteral("sign")).toString();
    }
    EXPECT_EQ(secrets.size(), TestServiceSettings::secrets().size() + 4); // two authentications, two stops
    const QString inApp = RQVexoLogManager::getLog().value_or(QString());
    // The parameters themselves are logged, with the appKey masked by asterisks.
    EXPECT_TRUE(inApp.contains(QStringLiteral("KXWebSocket鉴权参数")));
    EXPECT_TRUE(inApp.contains(QStringLiteral("\"appKey\":\"*****")));
    EXPECT_TRUE(inApp.contains(QStringLiteral("KXWebSocket首帧参数")));
    for (const QString& secret : secrets) {
        // Checked against both the captured log text and the in-app log.
        EXPECT_FALSE(everything.text().contains(secret)) << secret.toStdString();
        EXPECT_FALSE(inApp.contains(secret)) << secret.toStdString();
    }
}
