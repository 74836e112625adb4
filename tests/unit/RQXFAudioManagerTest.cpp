// The streaming iFlytek driver on the fake microphone, fed speech in real time, against the
// dictation stand-in: what reaches the service (every frame checked, the audio once and
// without a gap, the first frame not before 0.8 s, the closing frame after the stop), what
// the callback receives, and one ending of every stream whatever the service does.
#include "services/speech/iflytek/RQXFAudioManager.h"

#include "platform/foundation/UserDefaults.h"
#include "services/net/RQError.h"
#include "services/speech/RQSpeechStream.h"
#include "services/speech/RQWebSocketParam.h"
#include "services/speech/iflytek/RQDictationUploadDataResult.h"
#include "services/speech/iflytek/RQDictationUploadDataResultCWModel.h"
#include "services/speech/iflytek/RQDictationUploadDataResultModel.h"
#include "services/speech/iflytek/RQDictationUploadDataResultWSModel.h"
#include "services/speech/iflytek/RQDictationUploadResult.h"
#include "services/speech/iflytek/RQXFSocketRock.h"
#include "services/support/RQVexoLogManager.h"
#include "support/IflytekDictationStandIn.h"
#include "support/LogCapture.h"
#include "support/StreamingDictationRig.h"
#include "support/SystemLogRecorder.h"
#include "support/TestServiceSettings.h"
#include "support/Wait.h"

#include <QDateTime>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using Script = IflytekDictationStandIn::ConnectionScript;

constexpr qint64 kFirstFrameNs = 800'000'000;

// One stream as the test ran it, in the stand-in's time.
struct Stream
{
    qint64 startNs = 0;
    qint64 stopNs = 0;
    qsizetype receivedBeforeStop = 0;
    QByteArray captured;
};

// Takes the word of the first candidate (cw 0) of the first segment (ws 0) of one reply; a variant
// that holds no RQDictationUploadResult pointer gives an empty string.
QString wordOf(const QVariant& object)
{
    const auto reply = object.value<std::shared_ptr<RQDictationUploadResult>>();
    return reply ? reply->data->result->ws->at(0)->cw->at(0)->w : QString();
}

class RQXFAudioManagerTest : public ::testing::Test
{
protected:
    // Every test starts with per-reply delivery, punctuation on, no accent setting and long
    // timeouts, so only tests that change one of these see its effect.
    void SetUp() override
    {
        ASSERT_FALSE(StreamingDictationRig::speech().isEmpty()) << "espeak-ng and sox make the speech";
        UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("dictationValue"));
        UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("k_symbolSwitchOn"));
        // 60 s to open and 20 s for a reply are far longer than any real-time playback here; tests
        // that want a timeout lower them and set them back.
        RQXFSocketRock::setOpenTimeoutForTesting(60000);
        RQSpeechStream::setReplyTimeoutForTesting(20000);
        driver()->setIsAllBack(false);
        driver()->setRq_RQXFAudioManagerCallback(rig.recorder());
    }
    // Closes the socket before stopping a stream a failed test left running, so the next test
    // meets no open connection, then detaches the rig's recorder.
    void TearDown() override
    {
        RQXFSocketRock::xf_SocketRockManager()->closeWebSocket();
        if (driver()->recording())
            driver()->stop();
        driver()->setRq_RQXFAudioManagerCallback(nullptr);
        RQSpeechStream::setReplyTimeoutForTesting(20000);
    }

    // Every test reaches the driver through this accessor, passing the rig's fake microphone;
    // nothing else hands the driver its input.
    static RQXFAudioManager* driver()
    {
        return RQXFAudioManager::kx_RQXFAudioManager(StreamingDictationRig::capture());
    }

    static void useServer(IflytekDictationStandIn& server)
    {
        server.appId = QString::fromLatin1(TestServiceSettings::iflytekAppId);
        server.apiKey = QString::fromLatin1(TestServiceSettings::iflytekApiKey);
        server.apiSecret = QString::fromLatin1(TestServiceSettings::iflytekApiSecret);
        ASSERT_TRUE(server.start());
        TestServiceSettings::write({{QStringLiteral("iflytek/iat_host"), server.hostSetting()}});
    }

    // Starts a stream, plays `pcm` into the microphone in real time and stops once it has
    // all been captured.
    Stream stream(IflytekDictationStandIn& server, const QByteArray& pcm, int connection = 0)
    {
        Stream s;
        // Read before start() so the first-frame check counts the driver's own setup time as part
        // of the 0.8 s.
        s.startNs = server.elapsedNs();
        driver()->start(std::make_shared<RQDictationWebSocketParam>());
        rig.play(pcm);
        EXPECT_TRUE(waitUntil([this] { return rig.played(); }));
        // Taken while the stream is still live; after stop() the closing frame may carry the rest.
        s.receivedBeforeStop = server.audioOf(connection).size();
        s.stopNs = server.elapsedNs();
        driver()->stop();
        // Read after stop() so the buffer holds everything the microphone captured.
        s.captured = driver()->CaptureAudio().bufferData();
        return s;
    }

    // Every frame of the connection was valid; the audio came once, whole, while it was
    // captured; the first frame not before 0.8 s, the closing frame after the stop.
    void expectStreamed(IflytekDictationStandIn& server, int connection, const Stream& s,
                        const QByteArray& pcm)
    {
        EXPECT_EQ(s.captured, pcm);
        server.expectedAudio = s.captured;
        EXPECT_EQ(server.finalViolations(), QStringList());
        const QList<StandInWebSocketServer::Frame> frames = server.framesOf(connection);
        ASSERT_GE(frames.size(), 2);
        EXPECT_GE(frames.first().atNs - s.startNs, kFirstFrameNs);
        // Status 2 marks the closing frame; it must be the last status the connection saw.
        EXPECT_EQ(server.statusesOf(connection).last(), 2);
        EXPECT_GE(frames.last().atNs, s.stopNs);
        EXPECT_GT(s.receivedBeforeStop, s.captured.size() / 2) << "the audio was not streamed";
        // The driver's send position must have reached the end of the capture buffer, so no
        // captured byte was left unsent.
        EXPECT_EQ(driver()->currentIndex(), s.captured.size());
        // Each frame's slice of the capture buffer is 8000 bytes.
        EXPECT_EQ(driver()->frameSize(), 8000);
    }

    // A nonzero flag on the last callback is an ending (failure, refusal or disconnect); flag 0 is
    // an ordinary reply.
    bool ended() const { return !rig.results.isEmpty() && rig.results.last().flag != 0; }

    StreamingDictationRig rig;
    // Counts system log lines in the form "category: message" for the two categories, so tests can
    // compare counts before and after a stream.
    SystemLogRecorder log{{QStringLiteral("vexo.iat.stream"), QStringLiteral("vexo.capture")}};
};

} // namespace

TEST_F(RQXFAudioManagerTest, SpeechIsStreamedOnceInOrderAndTheRepliesComeInBothDeliveryModes)
{
    // Per-reply mode (false) runs first; the two modes share the driver, so the mode is set again
    // at the end.
    for (const bool allBack : {false, true}) {
        rig.results.clear();
        driver()->setIsAllBack(allBack);
        IflytekDictationStandIn server;
        useServer(server);
        server.follow({Script{Script::At::ClosingFrame, 0, {QStringLiteral("一"), QStringLiteral("二")}}});
        const Stream s = stream(server, StreamingDictationRig::speech());
        // Per-reply mode gives one callback per reply (2); all-back mode gives a single callback
        // holding both (1).
        ASSERT_TRUE(waitUntil([&] { return rig.results.size() == (allBack ? 1 : 2); })) << allBack;
        expectStreamed(server, 0, s, StreamingDictationRig::speech());
        ASSERT_TRUE(waitUntil([&] { return server.closedByClient() == 1; }));
        // Drains queued events so an extra callback arriving after the close would still be
        // counted below.
        ASSERT_TRUE(waitForQueued());
        if (!allBack) {
            ASSERT_EQ(rig.results.size(), 2);
            EXPECT_EQ(rig.results[0].flag, 0);
            EXPECT_EQ(wordOf(rig.results[0].object), QStringLiteral("一"));
            EXPECT_EQ(rig.results[1].flag, 0);
            EXPECT_EQ(wordOf(rig.results[1].object), QStringLiteral("二"));
        } else {
            ASSERT_EQ(rig.results.size(), 1);
            EXPECT_EQ(rig.results[0].flag, 0);
            const QVariantList list = rig.results[0].object.toList();
            ASSERT_EQ(list.size(), 2);
            EXPECT_EQ(wordOf(list[0]), QStringLiteral("一"));
            EXPECT_EQ(wordOf(list[1]), QStringLiteral("二"));
        }
        // The driver keeps both replies in either delivery mode; only what reaches the callback
        // differs.
        EXPECT_EQ(driver()->resultArray().size(), 2);
        EXPECT_FALSE(driver()->recording());
        EXPECT_EQ(server.openedConnections(), 1);
    }
    driver()->setIsAllBack(false);
}

TEST_F(RQXFAudioManagerTest, PunctuationSwitchSetsPttOfTheFirstFrame)
{
    for (const bool symbols : {true, false}) {
        UserDefaults::standardUserDefaults().setBool(symbols, QStringLiteral("k_symbolSwitchOn"));
        UserDefaults::standardUserDefaults().setObject(QStringLiteral("cantonese"),
                                                       QStringLiteral("dictationValue"));
        rig.results.clear();
        IflytekDictationStandIn server;
        useServer(server);
        server.expectedPtt = symbols ? 1 : 0;
        server.expectedAccent = QStringLiteral("cantonese");
        server.follow({Script{Script::At::ClosingFrame, 0, {QStringLiteral("好")}}});
        // Counted before the stream so the check below asks for exactly one more line per stream,
        // not just some line.
        const qsizetype before = log.count(symbols ? QStringLiteral("vexo.iat.stream: 开启符号")
                                                   : QStringLiteral("vexo.iat.stream: 开启去掉"));
        const Stream s = stream(server, StreamingDictationRig::speech());
        ASSERT_TRUE(waitUntil([&] { return !rig.results.isEmpty(); })) << symbols;
        server.expectedAudio = s.captured;
        EXPECT_EQ(server.finalViolations(), QStringList()) << symbols;
        EXPECT_EQ(log.count(symbols ? QStringLiteral("vexo.iat.stream: 开启符号")
                                    : QStringLiteral("vexo.iat.stream: 开启去掉")),
                  before + 1);
    }
}

TEST_F(RQXFAudioManagerTest, ARefusalCodeIsTheFlagAndEndsTheStreamOnce)
{
    // 10105: the service refuses the application id or the client's address; its refusal
    // may carry a result or, as the service sends it, none.
    const struct
    {
        Script::At at;
        bool withResult;
    } cases[] = {
        {Script::At::FirstFrame, true}, {Script::At::ClosingFrame, true}, {Script::At::FirstFrame, false}};
    for (const bool allBack : {false, true}) {
        for (const auto& c : cases) {
            // The case number, reply kind and delivery mode name each failure.
            const std::string name = std::to_string(int(c.at)) + (c.withResult ? " result" : " bare") +
                                     (allBack ? " all" : " each");
            rig.results.clear();
            driver()->setIsAllBack(allBack);
            IflytekDictationStandIn server;
            useServer(server);
            Script refusal;
            refusal.at = c.at;
            refusal.code = 10105;
            server.follow({refusal});
            if (!c.withResult) {
                server.replyTo = [&server](int connection, int status) {
                    if (status != 0)
                        return;
                    server.sendText(
                        connection,
                        QStringLiteral(R"({"code":10105,"message":"illegal access","sid":"iat1"})"));
                    server.closeConnection(connection);
                };
            }
            // Four frames' worth of speech (4 × 8000 = 32000 bytes) is enough to reach both a
            // first and a closing frame.
            const Stream s = stream(server, StreamingDictationRig::speech().left(4 * 8000));
            ASSERT_TRUE(waitUntil([&] { return !rig.results.isEmpty(); })) << name;
            // The service closes after its refusal: nothing more reaches the callback.
            ASSERT_TRUE(waitUntil([&] { return server.closedByClient() == 1; })) << name;
            ASSERT_TRUE(waitForQueued());
            ASSERT_EQ(rig.results.size(), 1) << name;
            EXPECT_EQ(rig.results[0].flag, 10105) << name;
            if (!c.withResult) {
                // A bare refusal reaches the callback as an RQError carrying the same 10105 code
                // as the flag.
                EXPECT_EQ(rig.results[0].object.value<RQError>().code(), 10105) << name;
            }
            EXPECT_EQ(server.violations(), QStringList()) << name;
            if (c.at == Script::At::FirstFrame) {
                // Nothing after the refusal: the audio stops where it was refused.
                EXPECT_EQ(server.statusesOf(0).count(2), 0) << name;
                // Less audio arrived than was captured, so sending stopped at the refusal.
                EXPECT_LT(server.audioOf(0).size(), s.captured.size()) << name;
            }
        }
    }
    driver()->setIsAllBack(false);
}

TEST_F(RQXFAudioManagerTest, EveryStreamEndsExactlyOnceWhateverTheServiceDoes)
{
    // Each fault is one way the service can misbehave; every one must end the stream with exactly
    // one final callback in both delivery modes.
    enum class Fault {
        CloseMidStream,
        AbortMidStream,
        RefuseHandshake,
        NeverHandshake,
        StallAfterEnd,
        LateAnswer,
        LateButInTime
    };
    for (const bool allBack : {false, true}) {
        for (const Fault fault :
             {Fault::CloseMidStream, Fault::AbortMidStream, Fault::RefuseHandshake, Fault::NeverHandshake,
              Fault::StallAfterEnd, Fault::LateAnswer, Fault::LateButInTime}) {
            const std::string name = std::to_string(int(fault)) + (allBack ? " all" : " each");
            rig.results.clear();
            driver()->setIsAllBack(allBack);
            IflytekDictationStandIn server;
            useServer(server);
            // A default script, used as is by the handshake faults, which never reach a frame.
            Script script;
            switch (fault) {
            case Fault::CloseMidStream:
            case Fault::AbortMidStream:
                // Replies "一" at the first frame and then drops the connection; the last flag is
                // true only for AbortMidStream.
                script = Script{
                    Script::At::FirstFrame, 0, {QStringLiteral("一")}, true, fault == Fault::AbortMidStream};
                break;
            case Fault::RefuseHandshake:
                server.handshake = StandInWebSocketServer::Handshake::Refuse;
                break;
            case Fault::NeverHandshake:
                server.handshake = StandInWebSocketServer::Handshake::Never;
                RQXFSocketRock::setOpenTimeoutForTesting(1500);
                break;
            case Fault::StallAfterEnd:
                script.stall = true;
                // The service goes quiet after the closing frame; the 600 ms reply timeout must
                // end the stream.
                RQSpeechStream::setReplyTimeoutForTesting(600);
                break;
            case Fault::LateAnswer:
            case Fault::LateButInTime:
                script = Script{Script::At::ClosingFrame, 0, {QStringLiteral("晚")}};
                script.delayMs = 1500;
                // The reply comes 1500 ms late: against a 600 ms timeout the stream has already
                // ended (LateAnswer), against 20000 ms it arrives (LateButInTime).
                RQSpeechStream::setReplyTimeoutForTesting(fault == Fault::LateAnswer ? 600 : 20000);
                break;
            }
            server.follow({script});
            stream(server, StreamingDictationRig::speech().left(4 * 8000));
            // Only LateButInTime ends with a normal reply; every other fault must end with a
            // failure flag.
            const bool success = fault == Fault::LateButInTime;
            ASSERT_TRUE(waitUntil([&] { return success ? !rig.results.isEmpty() : ended(); })) << name;
            // The connection is gone: whatever the service does next reaches no one.
            if (server.openedConnections() > 0) {
                ASSERT_TRUE(waitUntil([&] { return server.closedByClient() == 1; })) << name;
            }
            ASSERT_TRUE(waitForQueued());
            const QList<int> flags = [&] {
                QList<int> out;
                for (const auto& r : rig.results)
                    out << r.flag;
                return out;
            }();
            const bool partial = fault == Fault::CloseMidStream || fault == Fault::AbortMidStream;
            // Success gives {0,1}.mid(0,1) = {0}; a dropped connection in per-reply mode gives
            // {0,1}, the early word then the ending; everything else, all-back drops included,
            // gives {1}.
            EXPECT_EQ(flags, success || (partial && !allBack) ? QList<int>({0, 1}).mid(0, success ? 1 : 2)
                                                              : QList<int>({1}))
                << name;
            const QVariant last = rig.results.last().object;
            if (success) {
                EXPECT_EQ(wordOf(allBack ? last.toList().value(0) : last), QStringLiteral("晚")) << name;
            } else if (partial) {
                // A dropped connection ends with this string rather than an RQError.
                EXPECT_EQ(last.toString(), QStringLiteral("断开连接")) << name;
            } else {
                // Handshake failures and timeouts end with an RQError whose domain is set.
                EXPECT_NE(last.value<RQError>().domain(), RQError::Domain::None) << name;
            }
            if (fault == Fault::NeverHandshake) {
                EXPECT_EQ(last.value<RQError>().message(), QStringLiteral("Timeout Connecting to Server"));
            }
            EXPECT_EQ(server.violations(), QStringList()) << name;
            // Restored after every case so the next fault starts from the long defaults.
            RQXFSocketRock::setOpenTimeoutForTesting(60000);
            RQSpeechStream::setReplyTimeoutForTesting(20000);
        }
    }
    driver()->setIsAllBack(false);
}

TEST_F(RQXFAudioManagerTest, ShortAndEmptyFirstBuffers)
{
    const QByteArray& speech = StreamingDictationRig::speech();
    // 3000 bytes before the first look, then none at all.
    for (const int early : {3000, 0}) {
        rig.results.clear();
        IflytekDictationStandIn server;
        useServer(server);
        server.follow({Script{Script::At::ClosingFrame, 0, {QStringLiteral("好")}}});
        // Counted before the stream so the wait below needs a new "录音数据为0" line from this stream.
        const qsizetype emptyBefore = log.count(QStringLiteral("vexo.iat.stream: 录音数据为0"));
        const qint64 startNs = server.elapsedNs();
        driver()->start(std::make_shared<RQDictationWebSocketParam>());
        // What was captured by the first look is all the first frame holds.
        rig.deliver(speech.left(early));
        if (early == 0) {
            // With nothing captured the driver logs the empty buffer, so there is no frame to wait
            // for.
            ASSERT_TRUE(waitUntil(
                [&] { return log.count(QStringLiteral("vexo.iat.stream: 录音数据为0")) > emptyBefore; }));
        } else {
            ASSERT_TRUE(waitUntil([&] { return !server.framesOf(0).isEmpty(); }));
        }
        // The first frame carries exactly what was delivered: 3000 bytes, or 0 while nothing has
        // been sent.
        EXPECT_EQ(server.audioOf(0).size(), early);
        rig.play(speech.mid(early));
        ASSERT_TRUE(waitUntil([this] { return rig.played(); }));
        driver()->stop();
        ASSERT_TRUE(waitUntil([&] { return !rig.results.isEmpty(); }));
        server.expectedAudio = speech;
        EXPECT_EQ(driver()->CaptureAudio().bufferData(), speech);
        EXPECT_EQ(server.finalViolations(), QStringList()) << early;
        // Even with audio ready early, the first frame respects the 0.8 s floor.
        EXPECT_GE(server.framesOf(0).first().atNs - startNs, kFirstFrameNs);
        EXPECT_EQ(rig.results.size(), 1);
        EXPECT_EQ(rig.results[0].flag, 0);
    }
}

TEST_F(RQXFAudioManagerTest, AStreamWithoutAnyAudioEndsWithAFailureAndSendsNothing)
{
    IflytekDictationStandIn server;
    useServer(server);
    driver()->start(std::make_shared<RQDictationWebSocketParam>());
    // Waits for the connection so stop() comes after the open, with the microphone still silent.
    ASSERT_TRUE(waitUntil([&] { return server.openedConnections() == 1; }));
    driver()->stop();
    ASSERT_TRUE(waitUntil([&] { return ended(); }));
    ASSERT_TRUE(waitUntil([&] { return server.closedByClient() == 1; }));
    ASSERT_TRUE(waitForQueued());
    EXPECT_EQ(rig.results.size(), 1);
    // A stream with no audio ends with flag 1 rather than a reply.
    EXPECT_EQ(rig.results[0].flag, 1);
    EXPECT_TRUE(server.frames().isEmpty());
    EXPECT_EQ(server.violations(), QStringList());
}

TEST_F(RQXFAudioManagerTest, FramesBeforeASlowHandshakeWaitForIt)
{
    IflytekDictationStandIn server;
    useServer(server);
    server.handshake = StandInWebSocketServer::Handshake::Slow;
    // The 1200 ms handshake delay is longer than the 0.8 s first-frame floor.
    server.handshakeDelayMs = 1200; // the first frame and the first steps come before the open
    server.follow({Script{Script::At::ClosingFrame, 0, {QStringLiteral("慢")}}});
    const Stream s = stream(server, StreamingDictationRig::speech());
    ASSERT_TRUE(waitUntil([&] { return !rig.results.isEmpty(); }));
    // Frames that waited for the open must still arrive whole and in order.
    expectStreamed(server, 0, s, StreamingDictationRig::speech());
    EXPECT_EQ(rig.results.size(), 1);
    EXPECT_EQ(rig.results[0].flag, 0);
    EXPECT_EQ(wordOf(rig.results[0].object), QStringLiteral("慢"));
}

TEST_F(RQXFAudioManagerTest, ASecondStreamStartsAfreshAndLogsNoCredential)
{
    LogCapture everything;
    // Empties the in-app log so getLog() below holds only this test's two streams.
    RQVexoLogManager::remove();
    IflytekDictationStandIn server;
    useServer(server);
    // One script per connection: the first stream gets "一", the second "二".
    server.follow({Script{Script::At::ClosingFrame, 0, {QStringLiteral("一")}},
                   Script{Script::At::ClosingFrame, 0, {QStringLiteral("二")}}});
    const QByteArray& speech = StreamingDictationRig::speech();
    const Stream first = stream(server, speech);
    ASSERT_TRUE(waitUntil([&] { return rig.results.size() == 1; }));
    const Stream second = stream(server, speech, 1);
    ASSERT_TRUE(waitUntil([&] { return rig.results.size() == 2; }));
    expectStreamed(server, 0, first, speech);
    expectStreamed(server, 1, second, speech);
    EXPECT_EQ(wordOf(rig.results[0].object), QStringLiteral("一"));
    EXPECT_EQ(wordOf(rig.results[1].object), QStringLiteral("二"));
    // start: empties the results of the stream before.
    ASSERT_EQ(driver()->resultArray().size(), 1);
    EXPECT_EQ(wordOf(driver()->resultArray()[0]), QStringLiteral("二"));

    // Neither the system log nor the in-app log holds a credential or the authorization.
    QStringList secrets = TestServiceSettings::secrets();
    // The authorization value sits percent-encoded in each handshake's request line; it is decoded
    // and added to the secrets checked below.
    for (const QByteArray& head : server.handshakes()) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("authorization=([^& ]+)")).match(QString::fromLatin1(head));
        ASSERT_TRUE(m.hasMatch());
        secrets << QUrl::fromPercentEncoding(m.captured(1).toLatin1());
    }
    const QString inApp = RQVexoLogManager::getLog().value_or(QString());
    EXPECT_TRUE(inApp.contains(QStringLiteral("XFWebSocket首帧参数")));
    EXPECT_TRUE(inApp.contains(QStringLiteral("XFWebSocket鉴权参数")));
    // At least one header line per stream: two streams give more than one.
    EXPECT_GT(log.count(QStringLiteral("vexo.iat.stream: ----header param --")), 1);
    for (const QString& secret : secrets) {
        EXPECT_FALSE(everything.text().contains(secret)) << secret.toStdString();
        EXPECT_FALSE(inApp.contains(secret)) << secret.toStdString();
    }
}

TEST(RQWebSocketParamTest, InitWithParamGivesANewRecordOfNow)
{
    SystemLogRecorder log({QStringLiteral("vexo.iat.stream")});
    RQWebSocketParam receiver;
    receiver.appid = QStringLiteral("kept");
    receiver.signa = QStringLiteral("kept");
    // The two readings bracket the call, so the record's ts must fall between them.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const auto record = receiver.initWithParam(QJsonObject{{QStringLiteral("a"), 1}});
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(record);
    EXPECT_GE(record->ts.toLongLong(), before);
    EXPECT_LE(record->ts.toLongLong(), after);
    EXPECT_EQ(record->param, QJsonValue(QJsonObject{{QStringLiteral("a"), 1}}));
    // The record is built fresh: the receiver's appid and signa, set to "kept", do not carry over.
    EXPECT_TRUE(record->appid.isEmpty());
    EXPECT_TRUE(record->signa.isEmpty());
    // initWithParam writes exactly one line beginning "----{" to the stream category.
    EXPECT_EQ(log.count(QStringLiteral("vexo.iat.stream: ----{")), 1);
}
