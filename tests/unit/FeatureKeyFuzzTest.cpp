// Seeded random feature-key events against the feature coordinator on the fake clock:
// the three keys pressed, released and auto-repeated with random gaps (many of them
// right at the 0.5 s dismissal and the 1.5 s window-close delays), stray releases, the
// service settings and the recorder's availability changing under way. After every
// event at most one recorder records, the run state is idle or recording and agrees
// with a reference model of the key rules, and the file of a run that records is still
// there; at the end no run is left recording. Replies of the speech services (partial,
// final, failed) also arrive at random moments, as late replies of earlier runs do.
//
// In the cases with services, the speech stand-ins serve the runs instead, each
// connection scripted at random: it answers, answers late, refuses the run, closes or
// drops the connection after a partial result, closes without the final result, or
// stalls; the address lookup answers at once or late. Then every run also ends at most
// once (its text or its failure window), no text of one connection is inserted twice or
// mixed with another's, no run opens more than 1 + 3 connections, and the in-app log
// stays in proportion.
//
// The suite runs a fixed seed; VEXO_FUZZ_SEED and VEXO_FUZZ_EVENTS run another one.
// The same test also runs under AddressSanitizer and UndefinedBehaviorSanitizer
// (scripts/test).
#include "app/RQVexoMainViewController.h"

#include "doubles/FakeClipboard.h"
#include "doubles/FakeMainQueue.h"
#include "doubles/TrackingAudioRecorderBackend.h"
#include "platform/Platform.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "services/net/JSONRecord.h"
#include "services/net/RQError.h"
#include "services/speech/iflytek/RQDictationUploadResult.h"
#include "services/speech/iflytek/RQWebSocketManager.h"
#include "services/speech/kx/RQKXWebSocketManager.h"
#include "services/speech/kx/RQKXWebSocketSendDataResult.h"
#include "services/support/RQVexoLogManager.h"
#include "settings/actions/RQActionStore.h"
#include "support/IflytekDictationStandIn.h"
#include "support/KxSpeechStandIn.h"
#include "support/StandInHttpsServer.h"
#include "support/TestServiceSettings.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <deque>
#include <memory>
#include <ostream>
#include <tuple>

namespace {

const QString kDown = QStringLiteral("10");
const QString kUp = QStringLiteral("11");
const std::array<QString, 3> kKeys{QStringLiteral("79"), QStringLiteral("80"), QStringLiteral("90")};

// What the key rules make of one event.
enum class Outcome { Dropped, Started, Dismissed, DownWhileRecording, Finished, UpWhileIdle };

const char* outcomeName(Outcome o)
{
    switch (o) {
    case Outcome::Dropped:
        return "dropped";
    case Outcome::Started:
        return "starts a run";
    case Outcome::Dismissed:
        return "dismisses";
    case Outcome::DownWhileRecording:
        return "down while recording";
    case Outcome::Finished:
        return "finishes the run";
    case Outcome::UpWhileIdle:
        return "up while idle";
    }
    return "?";
}

// An iFlytek dictation reply carrying `text` as one segment (appended, or replacing
// everything before it).
std::shared_ptr<RQDictationUploadResult> iflytekSegment(int sn, bool replaceAll, const QString& text,
                                                        bool last)
{
    QJsonArray words;
    words.append(QJsonObject{{QStringLiteral("bg"), 0},
                             {QStringLiteral("cw"), QJsonArray{QJsonObject{{QStringLiteral("w"), text}}}}});
    QJsonObject result{{QStringLiteral("sn"), sn},
                       {QStringLiteral("ls"), last},
                       {QStringLiteral("bg"), 0},
                       {QStringLiteral("ed"), 0},
                       {QStringLiteral("pgs"), replaceAll ? QStringLiteral("rpl") : QStringLiteral("apd")},
                       {QStringLiteral("ws"), words}};
    if (replaceAll)
        result.insert(QStringLiteral("rg"), QJsonArray{1, qMax(1, sn - 1)});
    auto record = JSONRecord::decode<RQDictationUploadResult>(
        QJsonObject{{QStringLiteral("code"), 0},
                    {QStringLiteral("message"), QStringLiteral("success")},
                    {QStringLiteral("sid"), QStringLiteral("iat0fuzz")},
                    {QStringLiteral("data"), QJsonObject{{QStringLiteral("status"), last ? 2 : 1},
                                                         {QStringLiteral("result"), result}}}});
    EXPECT_TRUE(record) << "an iFlytek reply that does not decode";
    return record;
}

// A KX recognition reply; a null transcript is left out.
std::shared_ptr<RQKXWebSocketSendDataResult> kxRecognition(const QString& transcript, bool completed)
{
    auto record = KxSpeechStandIn::recognitionRecord(transcript, QStringLiteral("0.7"), completed);
    EXPECT_TRUE(record) << "a KX reply that does not decode";
    return record;
}

// The key rules as the user sees them: the repeated-event drop, the run started by a
// press, the dismissing press after a run that clears 0.5 s later, the release that
// finishes a run. Clock times in milliseconds.
struct KeyRules
{
    bool recording = false;
    bool dismissPending = false; // a press now only dismisses the windows of the last run
    QString lastType;            // of the last event that started or finished a run
    QString lastKeyCode;
    QList<qint64> clearsAt; // when dismissal clears (the 0.5 s delays)
    int dictationStarts = 0, assistantStarts = 0, dictationFinishes = 0, assistantFinishes = 0;

    Outcome apply(const QString& type, const QString& key, qint64 now)
    {
        for (qsizetype i = clearsAt.size() - 1; i >= 0; --i) {
            if (clearsAt[i] <= now) {
                dismissPending = false;
                clearsAt.removeAt(i);
            }
        }
        if (type == lastType && key == lastKeyCode)
            return Outcome::Dropped;
        const bool assistant = key == QLatin1String("90");
        if (type == kUp) {
            if (!recording)
                return Outcome::UpWhileIdle;
            recording = false;
            (assistant ? assistantFinishes : dictationFinishes)++;
            lastType = kUp;
            lastKeyCode = key;
            return Outcome::Finished;
        }
        if (recording)
            return Outcome::DownWhileRecording;
        if (dismissPending) {
            clearsAt << now + 500;
            return Outcome::Dismissed;
        }
        dismissPending = true;
        recording = true;
        (assistant ? assistantStarts : dictationStarts)++;
        lastType = kDown;
        lastKeyCode = key;
        return Outcome::Started;
    }
};

struct FuzzCase
{
    quint32 seed;
    int events;
    int strayPercent;      // releases of keys that are not held (a press the tap missed)
    bool services = false; // the speech stand-ins serve the runs
};

void PrintTo(const FuzzCase& c, std::ostream* os)
{
    *os << "seed " << c.seed << ", " << c.events << " events, " << c.strayPercent << "% stray releases"
        << (c.services ? ", speech stand-ins" : "");
}

// The failure windows the coordinator shows, from its run trace.
int g_failureWindows = 0;
QtMessageHandler g_previousHandler = nullptr;

void traceHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && qstrcmp(context.category, "vexo.run") == 0) {
        if (message.startsWith(QStringLiteral("window failed:")))
            ++g_failureWindows;
        return; // the trace of a thousand runs stays out of the test output
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// The speech stand-ins, every connection following a random script. Connection n of
// iFlytek recognises "i<n>a" + "i<n>b", connection n of KX "k<n>b" (after a partial
// "k<n>a"), so an inserted text names the one connection it came from.
struct SpeechServices
{
    IflytekDictationStandIn iat;
    KxSpeechStandIn kx;
    StandInHttpsServer lookup;

    static constexpr int kScripts = 400;

    bool start(QRandomGenerator& rng)
    {
        iat.appId = QString::fromLatin1(TestServiceSettings::iflytekAppId);
        iat.apiKey = QString::fromLatin1(TestServiceSettings::iflytekApiKey);
        iat.apiSecret = QString::fromLatin1(TestServiceSettings::iflytekApiSecret);
        kx.appKey = QString::fromLatin1(TestServiceSettings::kxAppKey);
        kx.secret = QString::fromLatin1(TestServiceSettings::kxSecret);
        lookup.allowHeaders({"Accept-Language", "User-Agent"});
        if (!iat.start() || !kx.start() || !lookup.start())
            return false;
        QList<IflytekDictationStandIn::ConnectionScript> iatScripts;
        QList<KxSpeechStandIn::ConnectionScript> kxScripts;
        for (int n = 0; n < kScripts; ++n) {
            const quint32 kind = rng.bounded(8);
            IflytekDictationStandIn::ConnectionScript i;
            i.words = QStringList{QStringLiteral("i%1a").arg(n), QStringLiteral("i%1b").arg(n)};
            KxSpeechStandIn::ConnectionScript k;
            k.transcripts = QStringList{QStringLiteral("k%1a").arg(n), QStringLiteral("k%1b").arg(n)};
            switch (kind) {
            case 0: // answers at once
                break;
            case 1: // answers late, often after the next run began
                i.delayMs = k.delayMs = 200 + int(rng.bounded(1500));
                break;
            case 2: // refuses the run, then closes or drops the connection
                i.at = IflytekDictationStandIn::ConnectionScript::At::FirstFrame;
                i.code = 10165;
                k.authCode = 8001;
                i.abort = k.abort = rng.bounded(2) == 0;
                break;
            case 3: // a partial result, then a close or a drop, while the recording is sent
                i.at = IflytekDictationStandIn::ConnectionScript::At::FirstFrame;
                k.at = KxSpeechStandIn::ConnectionScript::At::FirstChunk;
                i.words.removeLast();
                k.transcripts.removeLast();
                i.close = k.close = true;
                i.abort = k.abort = rng.bounded(2) == 0;
                break;
            case 4: // partial results and a close instead of the final one
                i.close = k.close = true;
                break;
            case 5: // never answers
                i.stall = k.stall = true;
                break;
            case 6: // closes the socket soon after its open, whatever the run does
                i.idleCloseMs = k.idleCloseMs = int(rng.bounded(400));
                break;
            default: // answers late, and closes an idle socket
                i.delayMs = k.delayMs = int(rng.bounded(300));
                i.idleCloseMs = k.idleCloseMs = 600 + int(rng.bounded(1000));
                break;
            }
            iatScripts << i;
            kxScripts << k;
        }
        iat.follow(iatScripts);
        kx.follow(kxScripts);
        serveLookups(0);
        return true;
    }
    // Every address lookup from now on hands out the KX stand-in, `delayMs` late.
    void serveLookups(int delayMs)
    {
        StandInHttpsServer::Expectation e;
        e.method = "GET";
        e.target = "/websocket";
        e.body = QByteArray();
        lookup.clearScript();
        lookup.expectRepeatedly(e, StandInHttpsServer::Reply(StandInHttpsServer::Action::Answer, 200,
                                                             "text/plain", kx.hostSetting().toUtf8(),
                                                             StandInHttpsServer::Headers(), delayMs));
    }
    // The inserted text `text` (trimmed) as the final text of one connection: its number,
    // or -1 when it is no connection's text.
    static int connectionOf(const QString& text)
    {
        static const QRegularExpression iflytek(QStringLiteral("^i(\\d+)ai\\1b$"));
        static const QRegularExpression kx(QStringLiteral("^k(\\d+)b$"));
        const QString t = text.trimmed();
        for (const QRegularExpression* form : {&iflytek, &kx}) {
            const QRegularExpressionMatch m = form->match(t);
            if (m.hasMatch())
                return m.captured(1).toInt() + (form == &kx ? kScripts : 0);
        }
        return -1;
    }
    // What the stand-ins saw that no client may do, whatever the script.
    QStringList protocolViolations() const
    {
        QStringList v;
        for (const QString& line : iat.violations() + kx.violations()) {
            if (line.contains(QStringLiteral("after the closing frame")) ||
                line.contains(QStringLiteral("after the stop frame")) ||
                line.contains(QStringLiteral("before the authentication")) ||
                line.contains(QStringLiteral("authorization does not verify")))
                v << line;
        }
        return v;
    }
};

class FeatureKeyFuzzTest : public ::testing::TestWithParam<FuzzCase>
{
protected:
    void SetUp() override
    {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\nvexo.run.debug=true"));
        g_failureWindows = 0;
        g_previousHandler = qInstallMessageHandler(traceHandler);
        if (GetParam().services) {
            QRandomGenerator scripts(GetParam().seed ^ 0x5eed5c1u);
            services = std::make_unique<SpeechServices>();
            ASSERT_TRUE(services->start(scripts));
            TestServiceSettings::write(
                {{QStringLiteral("iflytek/iat_host"), services->iat.hostSetting()},
                 {QStringLiteral("kx/stt_lookup_host"), services->lookup.hostSetting()}});
        } else {
            // No service hosts: every connection fails at once through its failure path.
            TestServiceSettings::write({});
        }
        RQVexoLogManager::remove();
        UserDefaults& d = UserDefaults::standardUserDefaults();
        for (const char* key : {"K_IpLocation", "dictationValue", "CountriesCode"})
            d.removeObjectForKey(QString::fromLatin1(key));
        platform = Platform::createFake();
        auto tracking = std::make_unique<TrackingAudioRecorderBackend>();
        recorders = tracking.get();
        platform->audioRecorder = std::move(tracking);
        clock = static_cast<FakeMainQueue*>(platform->mainQueue.get());
        controller = std::make_unique<RQVexoMainViewController>(*platform);
    }

    void TearDown() override
    {
        clock->advance(10000);
        controller.reset();
        // Replies and timers of the last runs that arrive after the coordinator is gone.
        spinFor(50);
        RQWebSocketManager::webSocketManager()->closeWebSocket();
        RQKXWebSocketManager::kx_webSocketManager()->closewebsocket();
        spinFor(50);
        services.reset();
        qInstallMessageHandler(g_previousHandler);
        QLoggingCategory::setFilterRules(QString());
        platform.reset();
        QDir(QFileInfo(RQActionStore::databasePath()).absolutePath()).removeRecursively();
    }

    void post(const QString& type, const QString& key)
    {
        NotificationCenter::defaultCenter().postNotificationName(
            QStringLiteral("KeyNSNotificationCenter"), nullptr,
            QVariantMap{{QStringLiteral("type"), type}, {QStringLiteral("keycode"), key}});
    }

    // Another service road or recorder condition, now and then between events.
    void shuffleConditions(QRandomGenerator& rng)
    {
        UserDefaults& d = UserDefaults::standardUserDefaults();
        static const QStringList ipValues{QString(), QStringLiteral("YES"), QStringLiteral("NO")};
        static const QStringList languages{QString(),
                                           QStringLiteral("zh_cn"),
                                           QStringLiteral("en_us"),
                                           QStringLiteral("cantonese"),
                                           QStringLiteral("3"),
                                           QStringLiteral("18")};
        static const QStringList countries{QString(), QStringLiteral("CN"), QStringLiteral("US")};
        const auto set = [&d](const char* key, const QString& value) {
            if (value.isNull())
                d.removeObjectForKey(QString::fromLatin1(key));
            else
                d.setObject(value, QString::fromLatin1(key));
        };
        if (rng.bounded(3) == 0) { // every road through iFlytek
            set("K_IpLocation", QStringLiteral("YES"));
            set("dictationValue", QStringLiteral("zh_cn"));
            set("CountriesCode", QStringLiteral("CN"));
        } else {
            set("K_IpLocation", ipValues[rng.bounded(int(ipValues.size()))]);
            set("dictationValue", languages[rng.bounded(int(languages.size()))]);
            set("CountriesCode", countries[rng.bounded(int(countries.size()))]);
        }
        recorders->createFails = rng.bounded(10) == 0;
        recorders->nextAudio = rng.bounded(3) == 0 ? QByteArray() : QByteArray(3200, '\x01');
        if (services) {
            // Longer recordings too, so that a service may close while one is being sent;
            // and an address lookup that answers only after a short press.
            if (rng.bounded(3) == 0)
                recorders->nextAudio = QByteArray(8000 * (2 + int(rng.bounded(10))), '\x02');
            services->serveLookups(rng.bounded(4) == 0 ? 300 + int(rng.bounded(400)) : 0);
        }
    }

    // One reply of a speech service, as it may arrive at any moment: a late reply of an
    // earlier run, or one of the run in progress. Returns what it was.
    const char* arriveReply(QRandomGenerator& rng)
    {
        using KXReplies = QList<std::shared_ptr<RQKXWebSocketSendDataResult>>;
        static const QStringList texts{QString(), QStringLiteral(""), QStringLiteral("hello"),
                                       QStringLiteral("今天天气很好"), QStringLiteral("a&b #c=d")};
        const QString text = texts[rng.bounded(int(texts.size()))];
        const QVariant failure =
            QVariant::fromValue(RQError(RQError::Domain::Transport, 1, QStringLiteral("closed")));
        const int sn = 1 + int(rng.bounded(4));
        switch (rng.bounded(11)) {
        case 0:
            controller->dictationCallback(0, failure);
            return "iFlytek dictation failure";
        case 1:
            controller->dictationCallback(1, QVariant::fromValue(iflytekSegment(sn, false, text, false)));
            return "iFlytek partial segment";
        case 2:
            controller->dictationCallback(
                1, QVariant::fromValue(iflytekSegment(sn, rng.bounded(2), text, true)));
            return "iFlytek final segment";
        case 3:
            controller->kx_dictationCallback(0, failure);
            return "KX dictation failure";
        case 4:
            controller->kx_dictationCallback(1, QVariant::fromValue(kxRecognition(text, false)));
            return "KX partial reply";
        case 5:
            controller->kx_dictationCallback(
                1, QVariant::fromValue(KXReplies{kxRecognition(text, false), kxRecognition(text, true)}));
            return "KX final replies";
        case 6:
            controller->kx_dictationCallback(1, QVariant::fromValue(KXReplies{}));
            return "KX final without replies";
        case 7:
            controller->aiuiCallback(rng.bounded(2), QVariant(QVariantList{}));
            return "AIUI failure or empty answer";
        case 8:
            controller->kx_assistantCallback(0, failure);
            return "KX assistant failure";
        case 9:
            controller->kx_assistantCallback(1, QVariant::fromValue(KXReplies{kxRecognition(text, true)}));
            return "KX assistant reply";
        default:
            controller->kx_translationCallback(text, 1, QVariant());
            return "KX translation failure";
        }
    }

    std::unique_ptr<SpeechServices> services;
    std::unique_ptr<Platform> platform;
    TrackingAudioRecorderBackend* recorders = nullptr;
    FakeMainQueue* clock = nullptr;
    std::unique_ptr<RQVexoMainViewController> controller;
};

QString envOr(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

TEST_P(FeatureKeyFuzzTest, AtMostOneRecorderAndNoRunLeftRecording)
{
    FuzzCase c = GetParam();
    c.seed = envOr("VEXO_FUZZ_SEED", QString::number(c.seed)).toUInt();
    c.events = envOr("VEXO_FUZZ_EVENTS", QString::number(c.events)).toInt();
    // Also on stderr before the first event, so that a sanitizer abort names it too.
    std::fprintf(stderr, "feature-key fuzz: VEXO_FUZZ_SEED=%u VEXO_FUZZ_EVENTS=%d\n", c.seed, c.events);
    const std::string rerun = "rerun with VEXO_FUZZ_SEED=" + std::to_string(c.seed) +
                              " VEXO_FUZZ_EVENTS=" + std::to_string(c.events);
    SCOPED_TRACE(rerun);

    QRandomGenerator rng(c.seed);
    KeyRules rules;
    const RQSpeechRun& iatRun = RQWebSocketManager::webSocketManager()->run();
    const RQSpeechRun& kxRun = RQKXWebSocketManager::kx_webSocketManager()->run();
    const quint64 iatRunsBefore = iatRun.generation();
    const quint64 kxRunsBefore = kxRun.generation();
    // Per run of each speech manager: its endings and the connections it opened.
    QMap<quint64, int> iatEndings, kxEndings, iatConnections, kxConnections;
    QObject watcher;
    if (services) {
        const auto watch = [&watcher](const RQSpeechRun& run, QMap<quint64, int>& endings) {
            QObject::connect(&run, &RQSpeechRun::completed, &watcher,
                             [&run, &endings] { ++endings[run.generation()]; });
            QObject::connect(&run, &RQSpeechRun::failed, &watcher, [&run, &endings](const RQError& error) {
                // A recording with no connect since the last one is a run of its own.
                if (error.message() != QLatin1String("no connection was opened for this recording"))
                    ++endings[run.generation()];
            });
        };
        watch(iatRun, iatEndings);
        watch(kxRun, kxEndings);
        const auto count = [](StandInWebSocketServer& server, const RQSpeechRun& run,
                              QMap<quint64, int>& connections) {
            server.checkHandshake = [check = server.checkHandshake, &run,
                                     &connections](const QByteArray& head) {
                ++connections[run.generation()];
                return check(head);
            };
        };
        count(services->iat, iatRun, iatConnections);
        count(services->kx, kxRun, kxConnections);
    }
    std::array<bool, 3> held{};
    int repeatKey = -1; // the key the keyboard repeats: the last one pressed, while held
    qint64 lastDownAt = 0, lastUpAt = 0;
    int runsWithRecorder = 0;
    bool runHasRecorder = false;
    std::deque<std::string> trail; // the last events, for the failure messages

    const auto history = [&trail] {
        std::string text;
        for (const std::string& line : trail)
            text += "\n  " + line;
        return text;
    };
    const auto checkState = [&](const char* where) {
        const int recording = recorders->recordingNow();
        ASSERT_LE(recording, 1) << where << ": recorders recording at once" << history();
        ASSERT_TRUE(controller->savekey == QLatin1String("0") || controller->savekey == QLatin1String("2"))
            << where << ": savekey " << controller->savekey.toStdString() << history();
        ASSERT_EQ(controller->savekey.toStdString(), rules.recording ? "2" : "0") << where << history();
        ASSERT_EQ(recording, rules.recording && runHasRecorder ? 1 : 0)
            << where << ": recorders recording" << history();
        ASSERT_EQ(recorders->made(), runsWithRecorder) << where << ": recorders made" << history();
        if (rules.recording && runHasRecorder) {
            ASSERT_TRUE(QFile::exists(controller->currentPath))
                << where << ": the recording of the run in progress is gone" << history();
        }
    };
    const auto send = [&](const QString& type, int k) {
        const Outcome outcome = rules.apply(type, kKeys[k], clock->now);
        if (outcome == Outcome::Started) {
            runHasRecorder = !recorders->createFails;
            runsWithRecorder += runHasRecorder ? 1 : 0;
        }
        trail.push_back("t=" + std::to_string(clock->now) + " " + (type == kDown ? "down " : "up ") +
                        kKeys[k].toStdString() + ": " + outcomeName(outcome));
        if (trail.size() > 16)
            trail.pop_front();
        post(type, kKeys[k]);
        // The assistant key leaves the translation flags as they were.
        if (outcome == Outcome::Started && k != 2) {
            EXPECT_EQ(controller->listenortransbegin, k == 0 ? 1 : 0) << history();
        }
        if (outcome == Outcome::Finished && k != 2) {
            EXPECT_EQ(controller->listenortrans, k == 0 ? 1 : 0) << history();
        }
    };

    for (int i = 0; i < c.events; ++i) {
        if (rng.bounded(12) == 0)
            shuffleConditions(rng);

        // The next event.
        const bool anyHeld = held[0] || held[1] || held[2];
        QString type;
        int k = 0;
        bool repeat = false;
        const quint32 roll = rng.bounded(100);
        if (int(roll) < c.strayPercent) {
            do
                k = int(rng.bounded(3));
            while (held[k] && !(held[0] && held[1] && held[2]));
            type = kUp;
        } else if (!anyHeld || roll < 30) {
            if (held[0] && held[1] && held[2]) {
                k = int(rng.bounded(3));
                type = kUp;
            } else {
                do
                    k = int(rng.bounded(3));
                while (held[k]);
                type = kDown;
            }
        } else if (repeatKey >= 0 && roll < 65) {
            k = repeatKey;
            type = kDown;
            repeat = true;
        } else {
            do
                k = int(rng.bounded(3));
            while (!held[k]);
            type = kUp;
        }

        // The gap before it.
        qint64 gap = 0;
        switch (repeat ? 9 : rng.bounded(9)) {
        case 0:
            gap = rng.bounded(40);
            break;
        case 1: // right at the dismissal's end, measured from the last press
            gap = qMax<qint64>(0, lastDownAt + 495 + rng.bounded(11) - clock->now);
            break;
        case 2: // right at the recording window's close, measured from the last release
            gap = qMax<qint64>(0, lastUpAt + 1495 + rng.bounded(11) - clock->now);
            break;
        case 3:
            gap = 490 + rng.bounded(21);
            break;
        case 4:
            gap = 1490 + rng.bounded(21);
            break;
        case 5:
            gap = 40 + rng.bounded(460);
            break;
        case 6:
            gap = 510 + rng.bounded(980);
            break;
        case 7:
            gap = 1510 + rng.bounded(5000);
            break;
        default: // the keyboard's repeat: the first after about half a second, then fast
            gap = trail.empty() || trail.back().find("down") == std::string::npos ? 400 + rng.bounded(300)
                                                                                  : 20 + rng.bounded(40);
            break;
        }
        clock->advance(gap);
        if (services) {
            // The services work in real time meanwhile; the application in front takes
            // what was put on the clipboard, or does not.
            spinFor(int(rng.bounded(12)));
            if (rng.bounded(2) == 0)
                static_cast<FakeClipboard&>(*platform->clipboard).fetch();
        }
        ASSERT_NO_FATAL_FAILURE(checkState("after the gap"));
        if (!services && rng.bounded(5) == 0) {
            const char* reply = arriveReply(rng);
            trail.push_back("t=" + std::to_string(clock->now) + " " + reply);
            clock->advance(0);
            // The application in front takes what was put on the clipboard, or does not.
            if (rng.bounded(2) == 0)
                static_cast<FakeClipboard&>(*platform->clipboard).fetch();
            ASSERT_NO_FATAL_FAILURE(checkState("after a reply"));
            clock->advance(rng.bounded(30));
        }

        const int finishesBefore = rules.dictationFinishes + rules.assistantFinishes;
        send(type, k);
        if (services && rules.dictationFinishes + rules.assistantFinishes > finishesBefore) {
            // Often the service gets the time to answer before the next press.
            spinFor(rng.bounded(3) == 0 ? 150 + int(rng.bounded(350)) : int(rng.bounded(20)));
        }
        if (type == kDown) {
            held[k] = true;
            repeatKey = k;
            lastDownAt = clock->now;
        } else {
            held[k] = false;
            if (repeatKey == k)
                repeatKey = -1;
            lastUpAt = clock->now;
        }
        ASSERT_NO_FATAL_FAILURE(checkState("after the event"));
    }

    // Every key let go, then the delays run out.
    for (int k = 0; k < 3; ++k) {
        if (!held[k])
            continue;
        clock->advance(rng.bounded(100));
        send(kUp, k);
        held[k] = false;
        ASSERT_NO_FATAL_FAILURE(checkState("releasing every key"));
    }
    clock->advance(2000);
    if (services) {
        // The late answers of the last runs; nothing may come after them.
        spinFor(2500);
        for (int i = 0; i < 20; ++i) {
            static_cast<FakeClipboard&>(*platform->clipboard).fetch();
            spinFor(10);
        }
        clock->advance(10000);
    }
    ASSERT_NO_FATAL_FAILURE(checkState("at the end"));
    EXPECT_EQ(recorders->recordingNow(), 0) << history();
    EXPECT_EQ(controller->savekey.toStdString(), "0") << history();
    EXPECT_GT(rules.dictationStarts, 0);
    EXPECT_GT(rules.assistantStarts, 0);
    EXPECT_EQ(rules.dictationStarts + rules.assistantStarts,
              rules.dictationFinishes + rules.assistantFinishes);

    // Each start and finish left its line in the in-app log.
    const QStringList log =
        RQVexoLogManager::readEntries(RQVexoLogManager::logFilePath()).value_or(QStringList());
    EXPECT_EQ(log.count(QStringLiteral("功能键--开始听写录音--\n")), rules.dictationStarts);
    EXPECT_EQ(log.count(QStringLiteral("功能键--开始AIUI录音--\n")), rules.assistantStarts);
    EXPECT_EQ(log.count(QStringLiteral("功能键--结束听写录音--\n")), rules.dictationFinishes);
    EXPECT_EQ(log.count(QStringLiteral("功能键--结束AIUI录音--\n")), rules.assistantFinishes);

    if (!services)
        return;
    // One ending per run: a run that finished inserted its text or showed its failure
    // window, at most once (a stalled service, or a run the next press dismissed, ends
    // it with neither).
    const QStringList inserted = static_cast<FakeClipboard&>(*platform->clipboard).written;
    const int finishes = rules.dictationFinishes + rules.assistantFinishes;
    EXPECT_LE(g_failureWindows + int(inserted.size()), finishes)
        << g_failureWindows << " failure windows, " << inserted.size() << " insertions";
    // Every text inserted is the final text of one connection, each at most once: no text
    // of a dropped connection is kept, none reaches another run.
    QSet<int> seen;
    for (const QString& text : inserted) {
        const int connection = SpeechServices::connectionOf(text);
        EXPECT_GE(connection, 0) << "inserted text of no connection: " << text.toStdString();
        EXPECT_FALSE(seen.contains(connection)) << "inserted twice: " << text.toStdString();
        seen.insert(connection);
    }
    // Each run of a speech manager ended at most once and opened at most 1 + 3
    // connections.
    for (const auto& [name, endings, connections] : {std::tuple("iFlytek", &iatEndings, &iatConnections),
                                                     std::tuple("KX", &kxEndings, &kxConnections)}) {
        for (auto it = endings->begin(); it != endings->end(); ++it)
            EXPECT_LE(it.value(), 1) << name << " run " << it.key() << " ended " << it.value() << " times";
        for (auto it = connections->begin(); it != connections->end(); ++it)
            EXPECT_LE(it.value(), 1 + RQSpeechRun::kMaxReconnects)
                << name << " run " << it.key() << " opened " << it.value() << " connections";
    }
    const quint64 iatRuns = iatRun.generation() - iatRunsBefore;
    const quint64 kxRuns = kxRun.generation() - kxRunsBefore;
    EXPECT_LE(quint64(services->lookup.requests().size()), (1 + RQSpeechRun::kMaxReconnects) * kxRuns);
    EXPECT_GT(iatRuns, 0u);
    EXPECT_GT(kxRuns, 0u);
    EXPECT_LT(services->iat.handshakes().size() + services->kx.handshakes().size(), SpeechServices::kScripts)
        << "more connections than scripts";
    // The log: a few entries for each run and connection.
    const qsizetype connections = services->iat.handshakes().size() + services->lookup.requests().size();
    EXPECT_LE(log.size(), 4 * finishes + 8 * connections + 8) << log.size() << " entries";
    EXPECT_EQ(services->protocolViolations(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Seeds, FeatureKeyFuzzTest,
                         ::testing::Values(FuzzCase{20261215u, 1000, 0}, FuzzCase{7u, 1000, 4},
                                           FuzzCase{20261216u, 500, 2, true}),
                         [](const ::testing::TestParamInfo<FuzzCase>& info) {
                             return "seed" + std::to_string(info.param.seed) +
                                    (info.param.services ? "WithSpeechServices" : "");
                         });

} // namespace
