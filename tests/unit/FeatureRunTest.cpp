/*
 * Drives the main view controller's key-notification handling with scripted press and release
 * events on a fake main queue. It checks which begin and finish operations the controller calls,
 * what it logs, which speech engine it picks and when its recording window closes.
 * NotingOperations stands in for the real run operations: it records each call together with the
 * coordinator's title or translation flag, and it opens the recording window as a real begin does.
 * SetUp builds a fresh fake platform and coordinator with cleared defaults. play advances the
 * clock before each posted key, so rules such as the half-second wait are exercised.
 */
#include "app/RQFeatureRunOperations.h"
#include "app/RQVexoMainViewController.h"
#include "doubles/FakeMainQueue.h"
#include "platform/Platform.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "services/support/RQVexoLogManager.h"
#include "settings/actions/RQActionStore.h"
#include "ui/windows/RQVexoRecordingWindowController.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Begin and finish operations that are noted instead of run, so the key handling of the
// coordinator alone is seen. Each begin shows a recording window as the real ones do.
class NotingOperations : public RQFeatureRunOperations
{
public:
    // Set by SetUp before the coordinator is given these operations; begin and finish dereference
    // it with no null check.
    RQVexoMainViewController* coordinator = nullptr;
    // One entry per begin or finish, in call order; tests compare the whole list, so a doubled
    // call fails them.
    QStringList calls;

    void dictationBegin() override { begin("dictationBegin"); }
    void kx_dictationBegin() override { begin("kx_dictationBegin"); }
    void dictationAIUIBegin() override { begin("dictationAIUIBegin"); }
    void kx_dictationAIUIBegin() override { begin("kx_dictationAIUIBegin"); }
    void dictationWithAudioPath(const QString& path) override { finish("dictationWithAudioPath", path); }
    void kx_dictationWithAudioPath(const QString& path) override
    {
        finish("kx_dictationWithAudioPath", path);
    }
    void audioAIUIWithPath(const QString& path) override { finish("audioAIUIWithPath", path); }
    void kx_audioAIUIWithPath(const QString& path) override { finish("kx_audioAIUIWithPath", path); }

private:
    void begin(const char* name)
    {
        // Captures listenortransbegin at the moment the run starts, so a run started by keycode 79
        // records "title=1" while one started by 80 records "title=0".
        calls << QString::fromLatin1(name) + QStringLiteral(" title=%1").arg(coordinator->listenortransbegin);
        // Mirrors the real begin: getPath is called before the recording window opens, and finish
        // later expects the path it receives to equal coordinator->currentPath.
        coordinator->getPath();
        coordinator->showAudioRecorderViewWithTitle(QString::fromLatin1(name));
    }
    void finish(const char* name, const QString& path)
    {
        // A finish that is handed any path other than currentPath fails the test but still records
        // the call, so the call list stays comparable.
        EXPECT_EQ(path, coordinator->currentPath);
        // listenortrans is read at the finish and can differ from the begin's title: pressing 79
        // during an 80 run gives "title=0" and then "trans=1".
        calls << QString::fromLatin1(name) + QStringLiteral(" trans=%1").arg(coordinator->listenortrans);
    }
};

struct Key
{
    int afterMs; // clock moved on before the event
    // "10" is a press and "11" a release in every case below; keycode "80" is dictation, "79"
    // voice translation and "90" the assistant.
    const char* type;
    const char* keycode;
};

class FeatureRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        coordinator.reset();
        UserDefaults& d = UserDefaults::standardUserDefaults();
        for (const char* key : {"K_IpLocation", "CountriesCode", "dictationValue"})
            d.removeObjectForKey(QString::fromLatin1(key));
        RQVexoLogManager::remove();
        platform = Platform::createFake();
        // Relies on the fake platform's main queue being a FakeMainQueue; advancing it stands in
        // for time passing.
        clock = static_cast<FakeMainQueue*>(platform->mainQueue.get());
        coordinator = std::make_unique<RQVexoMainViewController>(*platform);
        operations.calls.clear();
        operations.coordinator = coordinator.get();
        // operations outlives every coordinator; clearing calls gives each case an empty list, and
        // the pointer is re-aimed at the new coordinator.
        coordinator->setRunOperations(&operations);
    }
    void TearDown() override
    {
        // Destroys the coordinator, then deletes the directory of the action database so that
        // actions inserted by one test do not reach the next.
        coordinator.reset();
        QDir(QFileInfo(RQActionStore::databasePath()).absolutePath()).removeRecursively();
    }

    void post(const char* type, const char* keycode)
    {
        // Posts the key event on the default center under the name the coordinator listens for,
        // with both type and keycode given as strings.
        NotificationCenter::defaultCenter().postNotificationName(
            QStringLiteral("KeyNSNotificationCenter"), nullptr,
            {{QStringLiteral("type"), QString::fromLatin1(type)},
             {QStringLiteral("keycode"), QString::fromLatin1(keycode)}});
    }
    void play(const QList<Key>& keys)
    {
        for (const Key& key : keys) {
            // The clock moves first, so afterMs is the gap since the previous key; advancing also
            // fires anything that falls due, such as the window close 1.5 s after a release.
            clock->advance(key.afterMs);
            post(key.type, key.keycode);
        }
    }
    // nullopt removes the key, which differs from storing an empty string: a stored "" language
    // and an absent one are separate cases in the engine table.
    static void setDefaults(std::optional<const char*> ip, std::optional<const char*> country,
                            std::optional<const char*> language)
    {
        UserDefaults& d = UserDefaults::standardUserDefaults();
        const auto set = [&d](const char* key, std::optional<const char*> value) {
            if (value)
                d.setObject(QString::fromUtf8(*value), QString::fromLatin1(key));
            else
                d.removeObjectForKey(QString::fromLatin1(key));
        };
        set("K_IpLocation", ip);
        set("CountriesCode", country);
        set("dictationValue", language);
    }

    std::unique_ptr<Platform> platform;
    FakeMainQueue* clock = nullptr;
    std::unique_ptr<RQVexoMainViewController> coordinator;
    NotingOperations operations;
};

} // namespace

// Each case runs on a fresh coordinator. Whatever the sequence, savekey must end as "0" or "2".
TEST_F(FeatureRunTest, KeySequencesStartAndFinishRunsByTheRunState)
{
    struct Case
    {
        const char* name;
        QList<Key> keys;
        QStringList calls;
    };
    // A single 80 press and release: the KX begin with title 0, then the KX dictation finish with
    // trans 0.
    const QStringList oneRun{QStringLiteral("kx_dictationBegin title=0"),
                             QStringLiteral("kx_dictationWithAudioPath trans=0")};
    // Example for the held-key case: the press at 0 ms starts the run, the repeats at 30 and 60 ms
    // are dropped, and the release at 460 ms finishes it, giving exactly oneRun.
    const Case cases[] = {
        {"held key: repeats dropped",
         {{0, "10", "80"}, {30, "10", "80"}, {30, "10", "80"}, {400, "11", "80"}},
         oneRun},
        {"press after a run only dismisses; its release is dropped; a later press starts",
         {{0, "10", "80"}, {200, "11", "80"}, {100, "10", "80"}, {100, "11", "80"}, {600, "10", "80"}},
         oneRun + QStringList{QStringLiteral("kx_dictationBegin title=0")}},
        {"a second press within 0.5 s of the dismissal dismisses again",
         {{0, "10", "80"}, {200, "11", "80"}, {100, "10", "80"}, {100, "11", "80"}, {300, "10", "80"}},
         oneRun},
        {"a repeat of a held dismissing press starts a run once 0.5 s passed",
         {{0, "10", "80"},
          {200, "11", "80"},
          {100, "10", "80"},
          {200, "10", "80"},
          {200, "10", "80"},
          {200, "10", "80"}},
         oneRun + QStringList{QStringLiteral("kx_dictationBegin title=0")}},
        {"voice-translation key while dictating finishes the run as voice translation",
         {{0, "10", "80"}, {100, "10", "79"}, {100, "11", "79"}, {100, "11", "80"}},
         {QStringLiteral("kx_dictationBegin title=0"), QStringLiteral("kx_dictationWithAudioPath trans=1")}},
        {"voice-translation run",
         {{0, "10", "79"}, {100, "11", "79"}},
         {QStringLiteral("kx_dictationBegin title=1"), QStringLiteral("kx_dictationWithAudioPath trans=1")}},
        {"dictation release finishes an assistant run with the dictation finish",
         {{0, "10", "90"}, {100, "11", "80"}},
         {QStringLiteral("kx_dictationAIUIBegin title=0"),
          QStringLiteral("kx_dictationWithAudioPath trans=0")}},
        {"assistant run",
         {{0, "10", "90"}, {100, "11", "90"}},
         {QStringLiteral("kx_dictationAIUIBegin title=0"), QStringLiteral("kx_audioAIUIWithPath trans=0")}},
        {"a release without a press starts nothing", {{0, "11", "80"}, {100, "11", "90"}}, {}},
    };
    // The fixture's own SetUp already ran once; calling it again per case resets state, and
    // TearDown runs only after the last case.
    for (const Case& c : cases) {
        SetUp();
        play(c.keys);
        EXPECT_EQ(operations.calls, c.calls) << c.name;
        EXPECT_TRUE(coordinator->savekey == QLatin1String("0") || coordinator->savekey == QLatin1String("2"))
            << c.name;
    }
}

// Sequence: an 80 press at 0 with a dropped repeat at 20 and a release at 320. A 90 press at 420
// only dismisses. A 90 press at 1020, more than 0.5 s later, starts the assistant run, which is
// released at 1320.
TEST_F(FeatureRunTest, RunWritesItsLogLinesAndRecordsTheEvent)
{
    play({{0, "10", "80"},
          {20, "10", "80"},
          {300, "11", "80"},
          {100, "10", "90"},
          {600, "10", "90"},
          {300, "11", "90"}});
    const QString log = RQVexoLogManager::getLog().value_or(QString());
    // Each start and finish message appears exactly once, so neither the dropped repeat nor the
    // dismissing 90 press writes a start line.
    EXPECT_EQ(log.count(QStringLiteral("功能键--开始听写录音--\n")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("功能键--结束听写录音--\n")), 1);
    EXPECT_EQ(log.count(QStringLiteral("功能键--开始AIUI录音--\n")), 1);
    EXPECT_EQ(log.count(QStringLiteral("功能键--结束AIUI录音--\n")), 1);
    // lastType and lastKeyCode hold the final event, the 90 release, and not the one that started
    // the run.
    EXPECT_EQ(coordinator->lastType, QStringLiteral("11"));
    EXPECT_EQ(coordinator->lastKeyCode, QStringLiteral("90"));
    EXPECT_EQ(coordinator->savekey, QStringLiteral("0"));
    EXPECT_EQ(coordinator->presskey, QStringLiteral("1"));
    EXPECT_EQ(coordinator->AnalysisFlag, 1); // the finish operations here handle no result
    EXPECT_TRUE(coordinator->currentPath.endsWith(QStringLiteral("/Documents/vexo_mouse.pcm")))
        << coordinator->currentPath.toStdString();
}

// The release comes at 300 ms. The window must still exist 1499 ms later and be gone at exactly
// 1500 ms.
TEST_F(FeatureRunTest, RecordingWindowClosesOneAndAHalfSecondsAfterTheReleaseUnlessANewRunRecords)
{
    play({{0, "10", "80"}, {300, "11", "80"}});
    ASSERT_NE(coordinator->vexoRecordingWindowController(), nullptr);
    clock->advance(1499);
    EXPECT_NE(coordinator->vexoRecordingWindowController(), nullptr);
    clock->advance(1);
    EXPECT_EQ(coordinator->vexoRecordingWindowController(), nullptr);

    // The next run records when the close of the earlier release falls due.
    play({{0, "10", "80"}, {100, "11", "80"}, {100, "10", "80"}, {600, "10", "80"}});
    // Press at 0 ms begins, release at 100 ms finishes, press at 200 ms only dismisses, and the
    // press at 800 ms begins again: three calls.
    ASSERT_EQ(operations.calls.size(), 3);
    RQVexoRecordingWindowController* recording = coordinator->vexoRecordingWindowController();
    ASSERT_NE(recording, nullptr);
    // The close scheduled by the release at 100 ms falls due at 1600 ms, inside this advance. The
    // new run's window must be the same object and still visible.
    clock->advance(1000);
    EXPECT_EQ(coordinator->vexoRecordingWindowController(), recording);
    EXPECT_TRUE(recording->isVisible());
}

// A 90 press during an 80 run closes the recording window, yet savekey becomes "2" and no
// assistant run is recorded as started.
TEST_F(FeatureRunTest, AnyAcceptedPressClosesTheRecordingWindowButTheRunGoesOn)
{
    play({{0, "10", "80"}});
    ASSERT_NE(coordinator->vexoRecordingWindowController(), nullptr);
    play({{100, "10", "90"}});
    EXPECT_EQ(coordinator->vexoRecordingWindowController(), nullptr);
    EXPECT_EQ(coordinator->savekey, QStringLiteral("2"));
}

// From the table, dictation uses iFlytek only when K_IpLocation is YES and the language matches
// the list. The assistant also needs country CN and language zh_cn. A NO or absent K_IpLocation
// gives KX for both.
TEST_F(FeatureRunTest, ServiceIsChosenFromTheDefaultsOfTheMoment)
{
    struct Case
    {
        std::optional<const char*> ip, country, language;
        RQSpeechEngine dictation, assistant;
    };
    using E = RQSpeechEngine;
    // Names nullopt so absent values in the table rows stay short.
    const std::nullopt_t none = std::nullopt;
    const Case cases[] = {
        {"YES", none, "cantonese", E::iFlytek, E::KX},
        {"YES", "CN", "zh_cn", E::iFlytek, E::iFlytek},
        {"YES", "US", "zh_cn", E::iFlytek, E::KX},
        {"YES", "CN", "en_us", E::iFlytek, E::KX},
        {"NO", "CN", "zh_cn", E::KX, E::KX},
        {none, "CN", "zh_cn", E::KX, E::KX},
        {"YES", "CN", "3", E::KX, E::KX},
        {"YES", "CN", none, E::KX, E::KX},
        {"YES", "CN", "", E::KX, E::KX},
        // A substring of the language list counts.
        {"YES", none, "cn", E::iFlytek, E::KX},
        {"YES", none, "lmz  wanbeinese", E::iFlytek, E::KX},
        {"YES", none, "wanbeinese,dongbeiese", E::iFlytek, E::KX},
        {"YES", none, "french", E::KX, E::KX},
    };
    for (const Case& c : cases) {
        setDefaults(c.ip, c.country, c.language);
        // Builds a failure label showing the three defaults, with "-" or "(absent)" for a missing
        // one.
        const std::string name = std::string(c.ip.value_or("-")) + " " + c.country.value_or("-") + " " +
                                 c.language.value_or("(absent)");
        EXPECT_EQ(RQVexoMainViewController::dictationEngine(), c.dictation) << name;
        EXPECT_EQ(RQVexoMainViewController::assistantEngine(), c.assistant) << name;
    }

    // Press and release each read the defaults of their moment.
    setDefaults("YES", "CN", "zh_cn");
    play({{0, "10", "80"}});
    setDefaults("NO", "CN", "zh_cn");
    play({{100, "11", "80"}});
    setDefaults("YES", "CN", "zh_cn");
    // The first 90 press only dismisses; the second, 600 ms later, begins under CN and zh_cn, and
    // its release under JP finishes with the kx_ assistant operation.
    play({{100, "10", "90"}, {600, "10", "90"}});
    setDefaults("YES", "JP", "zh_cn");
    play({{100, "11", "90"}});
    EXPECT_EQ(operations.calls, (QStringList{QStringLiteral("dictationBegin title=0"),
                                             QStringLiteral("kx_dictationWithAudioPath trans=0"),
                                             QStringLiteral("dictationAIUIBegin title=0"),
                                             QStringLiteral("kx_audioAIUIWithPath trans=0")}));
}

// Named languages map to fixed ids, other text passes through unchanged ("18", "7x"), and a null
// value gives "0".
TEST_F(FeatureRunTest, KxLanguageIds)
{
    const struct
    {
        QString value;
        QString id;
    } cases[] = {
        {QStringLiteral("en_us"), QStringLiteral("3")},
        {QStringLiteral("cantonese"), QStringLiteral("1")},
        {QStringLiteral("zh_cn"), QStringLiteral("0")},
        {QStringLiteral("18"), QStringLiteral("18")},
        {QString(), QStringLiteral("0")},
        {QStringLiteral("0"), QStringLiteral("0")},
        {QStringLiteral("7x"), QStringLiteral("7x")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RQVexoMainViewController::kxLanguageId(c.value), c.id) << c.value.toStdString();
}

// The second action is inserted after the first press and must show up after the next event, even
// though that event is a repeat that starts nothing.
TEST_F(FeatureRunTest, ActionNamesAreReadAtEveryEventAlsoADroppedOne)
{
    ASSERT_TRUE(
        RQActionStore::insertAction(RQActionModel(QStringLiteral("Mail"), 1, QStringLiteral("Thunderbird"))));
    play({{0, "10", "80"}});
    EXPECT_EQ(coordinator->actionArray, QStringList{QStringLiteral("Mail")});
    ASSERT_TRUE(RQActionStore::insertAction(
        RQActionModel(QStringLiteral("Web"), 0, QStringLiteral("www.example.org"))));
    play({{30, "10", "80"}}); // a repeat: dropped
    EXPECT_EQ(coordinator->actionArray, (QStringList{QStringLiteral("Mail"), QStringLiteral("Web")}));
    EXPECT_EQ(operations.calls.size(), 1);
}
