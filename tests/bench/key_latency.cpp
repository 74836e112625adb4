// The two moments of a feature key that a user feels: the press until the recorder is
// recording, and the release until the first audio frame reaches the speech service.
// Dictation runs go through the coordinator as the key filter drives it (the
// "KeyNSNotificationCenter" notification), on the KX road and on the iFlytek road, to
// the stand-in services on 127.0.0.1. The recorder is the real one on a private sound
// server (speech fed into its default source), then the fake one, which shows what the
// coordinator and the socket clients cost on their own.
#include "app/PBApplication.h"
#include "app/RQVexoMainViewController.h"
#include "doubles/FakeAudioRecorderBackend.h"
#include "doubles/FakeClipboard.h"
#include "doubles/FakeKeySynthesizer.h"
#include "doubles/FakeMainQueue.h"
#include "doubles/TimedAudioRecorderBackend.h"
#include "platform/Platform.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/linux/PulseAudioRecorderBackend.h"
#include "services/speech/iflytek/RQWebSocketManager.h"
#include "services/speech/kx/RQKXWebSocketManager.h"
#include "support/BenchServers.h"
#include "support/IflytekDictationStandIn.h"
#include "support/KxSpeechStandIn.h"
#include "support/LatencySamples.h"
#include "support/PromptWait.h"
#include "support/PulseAudioRig.h"
#include "support/StandInHttpsServer.h"
#include "support/TestApplication.h"
#include "support/TestHome.h"
#include "support/TestServiceSettings.h"
#include "support/XvfbServer.h"

#include <QLoggingCategory>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 30;
constexpr int kBytesPerSecond = 32000; // 16000 Hz, 16-bit, mono

void postKey(const char* type)
{
    NotificationCenter::defaultCenter().postNotificationName(
        QStringLiteral("KeyNSNotificationCenter"), nullptr,
        {{QStringLiteral("type"), QString::fromLatin1(type)},
         {QStringLiteral("keycode"), QStringLiteral("80")}});
}

// The audio frames of a socket road: which frames carry audio, and when the socket is
// ready for the recording (the KX socket after its authentication reply).
struct Road
{
    QString name;
    StandInWebSocketServer* server = nullptr;
    std::function<bool(const QString& frame)> isAudio;
    std::function<bool()> ready;
    std::function<QByteArray(int connection)> audioOf;
    // Settings that choose the road.
    QString dictationValue;
    QString ipLocation;
};

struct Figures
{
    LatencySamples press;
    LatencySamples firstByte;
    LatencySamples release;
    LatencySamples stop; // the recorder's own stop() within the release
    int failed = 0;
    QStringList problems;
};

// kRuns dictation runs of key 80 on `road`, each held `holdMs`; `feed` is called before
// each press (the real recorder's speech).
Figures measureRuns(Platform& platform, TimedAudioRecorderBackend& audio, const Road& road, int holdMs,
                    const std::function<void()>& feed)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(road.dictationValue, QStringLiteral("dictationValue"));
    defaults.setObject(road.ipLocation, QStringLiteral("K_IpLocation"));
    defaults.synchronize();
    auto& queue = static_cast<FakeMainQueue&>(*platform.mainQueue);
    auto& keys = static_cast<FakeKeySynthesizer&>(*platform.keySynthesizer);
    auto& clipboard = static_cast<FakeClipboard&>(*platform.clipboard);

    Figures figures;
    RQVexoMainViewController controller(platform);
    for (int run = 0; run < kRuns; ++run) {
        feed();
        const qsizetype inserted = keys.posted.size();
        const Clock::time_point pressed = Clock::now();
        postKey("10");
        TimedAudioFileRecorder* recorder = audio.lastRecorder();
        if (!recorder || !controller.audioRecorder() || !recorder->recordingSince()) {
            ++figures.failed;
            figures.problems << QStringLiteral("run %1: no recording").arg(run);
            return figures;
        }
        figures.press.add(pressed, *recorder->recordingSince());

        // Held: the connection opens meanwhile, as it normally does before the release.
        const Clock::time_point releaseAt = pressed + std::chrono::milliseconds(holdMs);
        promptlyUntil([&] { return Clock::now() >= releaseAt && road.ready(); }, holdMs + 5000);
        if (!road.ready())
            figures.problems << QStringLiteral("run %1: socket not ready at the release").arg(run);
        if (const auto first = recorder->firstByteAt())
            figures.firstByte.add(pressed, *first);

        const qsizetype framesBefore = road.server->frames().size();
        const qint64 released = road.server->elapsedNs();
        postKey("11");
        int connection = -1;
        const bool sent = promptlyUntil(
            [&] {
                const QList<StandInWebSocketServer::Frame> frames = road.server->frames();
                for (qsizetype i = framesBefore; i < frames.size(); ++i) {
                    if (road.isAudio(frames[i].text)) {
                        figures.release.add((frames[i].atNs - released) / 1e6);
                        connection = frames[i].connection;
                        return true;
                    }
                }
                return false;
            },
            5000);
        if (!sent) {
            ++figures.failed;
            figures.problems << QStringLiteral("run %1: no audio frame after the release").arg(run);
        }
        // The final reply comes back and its text is inserted.
        if (!promptlyUntil([&] { return keys.posted.size() > inserted; }, 5000)) {
            ++figures.failed;
            figures.problems << QStringLiteral("run %1: no text inserted").arg(run);
        }
        clipboard.fetch();
        if (const auto took = recorder->stopTook())
            figures.stop.add(std::chrono::duration<double, std::milli>(*took).count());
        if (sent && road.audioOf(connection) != recorder->recording())
            figures.problems << QStringLiteral("run %1: the service got %2 bytes of a %3-byte recording")
                                    .arg(run)
                                    .arg(road.audioOf(connection).size())
                                    .arg(recorder->recording().size());

        // The next press only dismisses this run's windows; half a second later a press
        // starts a run again.
        postKey("10");
        queue.advance(600);
        postKey("11");
        queue.advance(1600);
    }
    return figures;
}

void report(const char* recorder, const Road& road, const Figures& f, int cores)
{
    std::printf("key press -> recording started (%s recorder, %s road): %s (goal <= 20 ms) [%d cores]\n",
                recorder, qPrintable(road.name), qPrintable(f.press.summary()), cores);
    if (f.firstByte.count())
        std::printf("  key press -> first captured byte in the file: %s\n",
                    qPrintable(f.firstByte.summary()));
    std::printf("key release -> first audio frame at the service (%s recorder, %s road): %s (goal <= 5 ms) "
                "[%d cores]\n",
                recorder, qPrintable(road.name), qPrintable(f.release.summary()), cores);
    std::printf("  of which the recorder's stop(): %s\n", qPrintable(f.stop.summary()));
    if (f.failed || !f.problems.isEmpty())
        std::printf("  %d runs failed: %s\n", f.failed,
                    qPrintable(f.problems.mid(0, 5).join(QStringLiteral("; "))));
}

} // namespace

int main(int argc, char** argv)
{
    TestHome home;
    XvfbServer xvfb;
    if (!BenchServers::startDisplay(xvfb))
        return 1;
    qputenv("QT_QPA_PLATFORM", "xcb");
    PulseAudioRig sound;
    if (!BenchServers::startSound(sound))
        return 1;
    PBApplication app(argc, argv);
    TestApplication::setUp();
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    const int cores = QThread::idealThreadCount();

    QByteArray speech = PulseAudioRig::speech(QStringLiteral("hello world, this is a dictation"));
    if (speech.isEmpty())
        speech = QByteArray(kBytesPerSecond, '\x10');

    // The iFlytek dictation service (wss) and the KX lookup (https) with its socket (ws).
    IflytekDictationStandIn iflytek;
    iflytek.appId = QString::fromLatin1(TestServiceSettings::iflytekAppId);
    iflytek.apiKey = QString::fromLatin1(TestServiceSettings::iflytekApiKey);
    iflytek.apiSecret = QString::fromLatin1(TestServiceSettings::iflytekApiSecret);
    // "dictationValue" "zh_cn" goes into the first frame as the accent.
    iflytek.expectedAccent = QStringLiteral("zh_cn");
    iflytek.replyTo = [&](int connection, int status) {
        if (status == 2)
            iflytek.sendText(connection, IflytekDictationStandIn::reply(0, 2, QStringLiteral("x")));
    };
    KxSpeechStandIn kx;
    kx.appKey = QString::fromLatin1(TestServiceSettings::kxAppKey);
    kx.secret = QString::fromLatin1(TestServiceSettings::kxSecret);
    kx.replyTo = [&](int connection, const QString& kind) {
        if (kind == QLatin1String("auth"))
            kx.sendText(connection, KxSpeechStandIn::authReply(8000));
        if (kind == QLatin1String("stop"))
            kx.sendText(connection, KxSpeechStandIn::recognitionReply(0, QStringLiteral("x"), 1));
    };
    StandInHttpsServer lookup;
    lookup.allowHeaders({"Accept-Language", "User-Agent"});
    if (!iflytek.start() || !kx.start() || !lookup.start()) {
        std::fprintf(stderr, "cannot start the stand-in services\n");
        return 1;
    }
    StandInHttpsServer::Expectation e;
    e.method = "GET";
    e.target = "/websocket";
    lookup.expectRepeatedly(e, StandInHttpsServer::Reply(StandInHttpsServer::Action::Answer, 200,
                                                         "text/plain", kx.hostSetting().toUtf8(), {}, 0));
    TestServiceSettings::write({{QStringLiteral("iflytek/iat_host"), iflytek.hostSetting()},
                                {QStringLiteral("kx/stt_lookup_host"), lookup.hostSetting()}});

    Road kxRoad;
    kxRoad.name = QStringLiteral("KX");
    kxRoad.server = &kx;
    kxRoad.isAudio = [](const QString& frame) { return frame.contains(QStringLiteral("\"cmd\":26")); };
    kxRoad.ready = [] {
        return RQKXWebSocketManager::kx_webSocketManager()->kx_socketStatus() == RQSocketStatusReply;
    };
    kxRoad.audioOf = [&](int connection) { return kx.audioOf(connection); };
    kxRoad.dictationValue = QStringLiteral("0");
    kxRoad.ipLocation = QStringLiteral("NO");

    Road iflytekRoad;
    iflytekRoad.name = QStringLiteral("iFlytek");
    iflytekRoad.server = &iflytek;
    iflytekRoad.isAudio = [](const QString&) { return true; };
    iflytekRoad.ready = [] {
        return RQWebSocketManager::webSocketManager()->rq_socketStatus() == RQSocketStatusOpen;
    };
    iflytekRoad.audioOf = [&](int connection) { return iflytek.audioOf(connection); };
    iflytekRoad.dictationValue = QStringLiteral("zh_cn");
    iflytekRoad.ipLocation = QStringLiteral("YES");

    auto platform = Platform::createFake();
    // The recording: 0.3 s of speech, fed into the sound server before each press.
    const QByteArray held = speech.left(kBytesPerSecond * 3 / 10 / 2 * 2);
    {
        auto backend =
            std::make_unique<TimedAudioRecorderBackend>(std::make_unique<PulseAudioRecorderBackend>());
        TimedAudioRecorderBackend* audio = backend.get();
        platform->audioRecorder = std::move(backend);
        // As much speech as a press lasts, so the source never falls behind.
        const auto feed = [&] { sound.feed(held); };
        for (const Road* road : {&kxRoad, &iflytekRoad})
            report("sound-server", *road, measureRuns(*platform, *audio, *road, 300, feed), cores);
    }
    {
        auto fake = std::make_unique<FakeAudioRecorderBackend>();
        fake->deviceName = QStringLiteral("Rig Microphone");
        fake->nextAudio = held;
        auto backend = std::make_unique<TimedAudioRecorderBackend>(std::move(fake));
        TimedAudioRecorderBackend* audio = backend.get();
        platform->audioRecorder = std::move(backend);
        for (const Road* road : {&kxRoad, &iflytekRoad})
            report("fake", *road, measureRuns(*platform, *audio, *road, 100, [] {}), cores);
    }
    const QStringList violations = iflytek.violations() + kx.violations() + lookup.violations();
    if (!violations.isEmpty())
        std::printf("stand-in violations: %s\n", qPrintable(violations.mid(0, 5).join(QStringLiteral("; "))));
    return 0;
}
