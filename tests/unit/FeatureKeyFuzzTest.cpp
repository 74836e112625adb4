// Seeded random feature-key events against the feature coordinator on the fake clock:
// the three keys pressed, released and auto-repeated with random gaps (many of them
// right at the 0.5 s dismissal and the 1.5 s window-close delays), stray releases, the
// service settings and the recorder's availability changing under way. After every
// event at most one recorder records, the run state is idle or recording and agrees
// with a reference model of the key rules, and the file of a run that records is still
// there; at the end no run is left recording. Replies of the speech services (partial,
// final, failed) also arrive at random moments, as late replies of earlier runs do.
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
#include "services/speech/kx/RQKXWebSocketSendDataResult.h"
#include "services/support/RQVexoLogManager.h"
#include "settings/actions/RQActionStore.h"
#include "support/KxSpeechStandIn.h"
#include "support/TestServiceSettings.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <deque>
#include <memory>
#include <ostream>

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
    int strayPercent; // releases of keys that are not held (a press the tap missed)
};

void PrintTo(const FuzzCase& c, std::ostream* os)
{
    *os << "seed " << c.seed << ", " << c.events << " events, " << c.strayPercent << "% stray releases";
}

class FeatureKeyFuzzTest : public ::testing::TestWithParam<FuzzCase>
{
protected:
    void SetUp() override
    {
        // No service hosts: every connection fails at once through its failure path.
        TestServiceSettings::write({});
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
        ASSERT_NO_FATAL_FAILURE(checkState("after the gap"));
        if (rng.bounded(5) == 0) {
            const char* reply = arriveReply(rng);
            trail.push_back("t=" + std::to_string(clock->now) + " " + reply);
            clock->advance(0);
            // The application in front takes what was put on the clipboard, or does not.
            if (rng.bounded(2) == 0)
                static_cast<FakeClipboard&>(*platform->clipboard).fetch();
            ASSERT_NO_FATAL_FAILURE(checkState("after a reply"));
            clock->advance(rng.bounded(30));
        }

        send(type, k);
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
}

INSTANTIATE_TEST_SUITE_P(Seeds, FeatureKeyFuzzTest,
                         ::testing::Values(FuzzCase{20261215u, 1000, 0}, FuzzCase{7u, 1000, 4}),
                         [](const ::testing::TestParamInfo<FuzzCase>& info) {
                             return "seed" + std::to_string(info.param.seed);
                         });

} // namespace
