// The feature keys of a user whose recording cannot hold speech, end to end: the built
// application on the private X server, with the default source of the private sound
// server muted through pactl, or with no sound server to reach at all. Each key is
// pressed and held through XTest, then released. Nothing reaches a stand-in and nothing
// is typed; each run ends with one failure window that says, in the interface language,
// what is wrong with the microphone.
#include "platform/foundation/UserDefaults.h"
#include "support/FeatureKeyPress.h"
#include "support/FeatureRunTest.h"
#include "support/LaterStartDefaults.h"
#include "support/Wait.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <ostream>

namespace {

enum class Microphone { Muted, NoSoundServer };

struct Case
{
    const char* name;
    Microphone microphone;
    const char* language; // the interface language
    QByteArray country;   // "CN": the iFlytek roads, else the KX roads
    QString titles[3];    // of the failure windows of F18, F19 and F20
    QString says;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

const Case kCases[] = {
    {"MutedInEnglishAbroad",
     Microphone::Muted,
     "en",
     "US",
     {QStringLiteral("Voice Translation"), QStringLiteral("Dictation"), QStringLiteral("Voice Assistant")},
     QStringLiteral("The microphone is muted. Unmute it, then try again.")},
    {"MutedInHongKongChineseInChina",
     Microphone::Muted,
     "zh-HK",
     "CN",
     {QStringLiteral("語音翻譯"), QStringLiteral("語音聽寫"), QStringLiteral("語音助手")},
     QStringLiteral("咪高峰已靜音。請取消靜音，然後再試一次。")},
    {"NoSoundServerInSimplifiedChineseAbroad",
     Microphone::NoSoundServer,
     "zh-Hans",
     "US",
     {QStringLiteral("语音翻译"), QStringLiteral("语音听写"), QStringLiteral("语音助手")},
     QStringLiteral("未找到麦克风或音频服务器。请确认麦克风已连接且音频服务器正在运行，然后重试。")},
    {"NoSoundServerInJapaneseInChina",
     Microphone::NoSoundServer,
     "ja",
     "CN",
     {QStringLiteral("音声翻訳"), QStringLiteral("音声入力"), QStringLiteral("音声アシスタント")},
     QStringLiteral("マイクまたはサウンドサーバーが見つかりません。マイクが接続され、サウンドサーバーが動作"
                    "していることを確認してから、もう一度お試しください。")},
};

class MicrophoneFaultTest : public FeatureRunTest
{
protected:
    void TearDown() override
    {
        // The suite's sound server serves the next test with its source on.
        if (s_rig) {
            EXPECT_TRUE(s_rig->setSourceMuted(false));
        }
        FeatureRunTest::TearDown();
    }

    // Presses the key, holds it until the press has started its run, and releases it;
    // returns once the release finished the run. (The pipe source takes what is played
    // into it only while something records it, so no speech is played here.)
    void pressAndRelease(quint8 keycode)
    {
        const int from = int(app.lines().size());
        keys.press(keycode);
        const bool begun =
            app.waitForLine([](const QString& l) { return l.startsWith(QStringLiteral("vexo.run: begin ")); },
                            kOutcomeTimeoutMs, from);
        keys.release(keycode);
        ASSERT_TRUE(begun) << "the press started no run";
        ASSERT_TRUE(app.waitForLine(
            [](const QString& l) { return l.startsWith(QStringLiteral("vexo.run: finish ")); },
            kOutcomeTimeoutMs, from))
            << "the release finished no run";
    }

    // The defaults of a user in `country` with the interface language `language`.
    static void writeDefaults(const QByteArray& country, const char* language)
    {
        LaterStartDefaults::write(country);
        UserDefaults& d = UserDefaults::standardUserDefaults();
        d.setObject(QString::fromLatin1(language), QStringLiteral("LocalLanguageKey"));
        if (country == "CN") {
            d.setObject(QStringLiteral("zh_cn"), QStringLiteral("dictationValue"));
            d.setObject(QStringLiteral("普通话(中国)"), QStringLiteral("dictationString"));
        } else {
            d.setObject(QStringLiteral("0"), QStringLiteral("dictationValue"));
            d.setObject(QStringLiteral("中文简体(中国)"), QStringLiteral("dictationString"));
        }
        d.setObject(QStringLiteral("3"), QStringLiteral("translationTargetValue"));
        d.setObject(QString::fromLatin1(CloudStandIns::serialNumber), QStringLiteral("MouseSerialNumber"));
        d.setBool(false, QStringLiteral("updateSwitchOn"));
    }

    static inline const quint8 kKeys[] = {FeatureKeyPress::kTranslationKey, FeatureKeyPress::kDictationKey,
                                          FeatureKeyPress::kAssistantKey};
};

class MicrophoneFaults : public MicrophoneFaultTest, public ::testing::WithParamInterface<Case>
{
};

class MicrophoneMutedWhileHeld : public MicrophoneFaultTest
{
};

TEST_P(MicrophoneFaults, EachFeatureKeySaysWhatIsWrongWithTheMicrophoneAndSendsNothing)
{
    const Case& c = GetParam();
    writeDefaults(c.country, c.language);
    if (c.microphone == Microphone::Muted)
        ASSERT_TRUE(s_rig->setSourceMuted(true));
    else
        app.setEnvironmentVariable(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + home.home() +
                                                                       QStringLiteral("/no-sound-server"));
    ASSERT_NO_FATAL_FAILURE(startApp(c.country, QStringLiteral("vexo.run.debug=true\nvexo.app.info=true")));
    target.focus();

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(c.titles[i].toStdString());
        const QString window = QStringLiteral("failed: ") + c.titles[i] + QStringLiteral(" | ") + c.says;
        const int before = int(app.windows().count(window));
        ASSERT_NO_FATAL_FAILURE(pressAndRelease(kKeys[i]));
        ASSERT_TRUE(waitUntil([&] { return app.windows().count(window) > before; }, 20000))
            << "no such failure window; windows:\n"
            << app.windows().join(u'\n').toStdString();
        ASSERT_NO_FATAL_FAILURE(dismissWithKey(kKeys[i]));
    }

    EXPECT_EQ(cloud.runConnections(), 0) << "a request went out";
    EXPECT_EQ(cloud.recordingsReceived(), 0);
    EXPECT_EQ(target.received(), QStringList());
    // One failure window for each run, and no other outcome.
    EXPECT_EQ(app.windows().filter(QStringLiteral("failed: ")).size(), 3)
        << app.windows().join(u'\n').toStdString();
    EXPECT_EQ(app.windows().filter(QStringLiteral("Nothing was recognised")).size(), 0);
}

// The source is on when the key is pressed and the user speaks, and is muted before the
// release: the run records, but its recording goes nowhere (on the iFlytek roads the press
// has opened the dictation socket, which gets no audio; the assistant sends nothing).
TEST_F(MicrophoneMutedWhileHeld, EachFeatureKeySaysTheMicrophoneIsMutedAndSendsNothing)
{
    writeDefaults("CN", "en");
    ASSERT_NO_FATAL_FAILURE(startApp("CN", QStringLiteral("vexo.run.debug=true\nvexo.app.info=true")));
    target.focus();
    const QString titles[] = {QStringLiteral("Voice Translation"), QStringLiteral("Dictation"),
                              QStringLiteral("Voice Assistant")};
    const auto size = [this] { return QFileInfo(recordingPath()).size(); };
    const QByteArray silence(3200, '\0');
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(titles[i].toStdString());
        const QString window = QStringLiteral("failed: ") + titles[i] +
                               QStringLiteral(" | The microphone is muted. Unmute it, then try again.");
        const int from = int(app.lines().size());
        const bool earlier = size() > 0;
        keys.press(kKeys[i]);
        // The recording of the run before is replaced by an empty one.
        const bool begun =
            app.waitForLine([](const QString& l) { return l.startsWith(QStringLiteral("vexo.run: begin ")); },
                            kOutcomeTimeoutMs, from) &&
            (!earlier || waitUntil([&] { return size() == 0; }, 10000));
        // The user speaks once the recorder listens (a fresh recording is empty until then).
        bool recording = false;
        for (int n = 0; begun && n < 50 && !recording; ++n) {
            s_rig->feed(silence);
            recording = waitUntil([&] { return size() > 0; }, 200);
        }
        const qint64 start = size();
        if (recording) {
            s_rig->feed(s_speech);
            recording = waitUntil([&] { return size() >= start + s_speech.size(); }, 20000);
            s_rig->waitFed();
        }
        const bool muted = s_rig->setSourceMuted(true);
        keys.release(kKeys[i]);
        ASSERT_TRUE(begun) << "the press started no run";
        ASSERT_TRUE(recording) << "the speech did not reach the recording";
        ASSERT_TRUE(muted);
        ASSERT_TRUE(waitUntil([&] { return app.windows().contains(window); }, 20000))
            << "no such failure window; windows:\n"
            << app.windows().join(u'\n').toStdString();
        ASSERT_TRUE(s_rig->setSourceMuted(false));
        ASSERT_NO_FATAL_FAILURE(dismissWithKey(kKeys[i]));
    }

    EXPECT_EQ(cloud.recordingsReceived(), 0);
    EXPECT_EQ(cloud.aiui.connections(), 0);
    EXPECT_EQ(cloud.translation.connections(), 0);
    EXPECT_EQ(target.received(), QStringList());
    EXPECT_EQ(app.windows().filter(QStringLiteral("failed: ")).size(), 3)
        << app.windows().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Microphones, MicrophoneFaults, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
