// The feature keys of a user whose services file is missing or keeps its credentials from
// use, end to end: the built application on the private X and sound servers, each key
// pressed and held through XTest while the clip plays. No run can be sent, so none reaches
// a stand-in and nothing is typed; each failure window says, in the interface language,
// which settings of which file to add or what to do with the file, and stands on the
// screen tall enough for it. With speech set up but not translation, a voice translation
// types the recognised text and its window says which setting the translation needs.
#include "platform/foundation/ContainerPaths.h"
#include "platform/foundation/UserDefaults.h"
#include "support/FeatureKeyPress.h"
#include "support/FeatureRunTest.h"
#include "support/LaterStartDefaults.h"
#include "support/MappedWindows.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct Case
{
    const char* name;
    const char* language; // the interface language
    bool servicesFile;    // one naming every stand-in that others can read, or none at all
    QString titles[3];    // of the failure windows of F18, F19 and F20
    QString says;         // what each says ("%1": the services file)
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

const Case kCases[] = {
    {"NoFileInEnglish",
     "en",
     false,
     {QStringLiteral("Voice Translation"), QStringLiteral("Dictation"), QStringLiteral("Voice Assistant")},
     QStringLiteral(
         "The service is not set up. Add [kx] stt_lookup_host, app_key, secret to %1, then try again.")},
    {"NoFileInSimplifiedChinese",
     "zh-Hans",
     false,
     {QStringLiteral("语音翻译"), QStringLiteral("语音听写"), QStringLiteral("语音助手")},
     QStringLiteral("服务尚未设置。请在 %1 中添加 [kx] stt_lookup_host, app_key, secret，然后重试。")},
    {"FileReadableByOthersInJapanese",
     "ja",
     true,
     {QStringLiteral("音声翻訳"), QStringLiteral("音声入力"), QStringLiteral("音声アシスタント")},
     QStringLiteral(
         "%1 はほかのユーザーが読み取れるため、その中のキー（[kx] app_key, "
         "secret）は使用されません。chmod 600 で自分だけが読めるようにしてから、もう一度お試しください。")},
};

class ServicesNotSetUp : public FeatureRunTest, public ::testing::WithParamInterface<Case>
{
};

class ServicesNotSetUpForTranslation : public FeatureRunTest
{
};

TEST_P(ServicesNotSetUp, EachFeatureKeySaysWhatToSetUp)
{
    const Case& c = GetParam();
    LaterStartDefaults::write("US");
    UserDefaults& d = UserDefaults::standardUserDefaults();
    d.setObject(QString::fromLatin1(c.language), QStringLiteral("LocalLanguageKey"));
    d.setObject(QStringLiteral("0"), QStringLiteral("dictationValue"));
    d.setObject(QStringLiteral("中文简体(中国)"), QStringLiteral("dictationString"));
    d.setObject(QStringLiteral("3"), QStringLiteral("translationTargetValue"));
    d.setBool(false, QStringLiteral("updateSwitchOn"));
    ASSERT_TRUE(d.synchronize());
    const QString path = ContainerPaths::servicesFile();
    if (c.servicesFile) {
        cloud.writeServiceSettings({}, 0644);
        // Its hosts are used: the country check, which needs no credential, goes out.
        cloud.expectCountry("US");
    }
    ASSERT_EQ(QFile::exists(path), c.servicesFile);

    ASSERT_TRUE(app.start(QStringLiteral("vexo.run.debug=true\nvexo.app.info=true")));
    ASSERT_TRUE(app.waitForLine(
        [](const QString& l) { return l.startsWith(QStringLiteral("vexo.app: getAudioAuthentication")); },
        30000));
    target.focus();

    const quint8 keys[] = {FeatureKeyPress::kTranslationKey, FeatureKeyPress::kDictationKey,
                           FeatureKeyPress::kAssistantKey};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(c.titles[i].toStdString());
        const QString window =
            QStringLiteral("failed: ") + c.titles[i] + QStringLiteral(" | ") + c.says.arg(path);
        const int before = int(app.windows().count(window));
        const QString run = holdWhileSpeaking(keys[i]);
        ASSERT_TRUE(waitUntil([&] { return app.windows().count(window) > before; }, 20000))
            << "no such failure window; the run: "
            << (run.isEmpty() ? "recorded and finished" : run.toStdString())
            << "\nwindows: " << app.windows().join(u'\n').toStdString();
        // Where the failure window stands, 390 points from the right and 100 above the
        // bottom of the 1440x900 screen, taller than its one-line caption needs.
        EXPECT_TRUE(waitUntil(
            [] {
                for (const QRect& r : MappedWindows::geometries())
                    if (r.x() == 1050 && r.width() == 360 && r.bottom() + 1 == 800 && r.height() > 88)
                        return true;
                return false;
            },
            4000))
            << "the failure window is not on the screen with room for its text";
        ASSERT_NO_FATAL_FAILURE(dismissWithKey(keys[i]));
    }

    EXPECT_EQ(cloud.runConnections(), 0) << "a request went out";
    EXPECT_EQ(cloud.recordingsReceived(), 0);
    EXPECT_EQ(target.received(), QStringList());
    EXPECT_EQ(app.windows().filter(QStringLiteral("Nothing was recognised")).size(), 0);
}

// Speech set up, translation not: the recognised text is typed as always, and the
// translation window says which setting the translation needs in place of one.
TEST_F(ServicesNotSetUpForTranslation, TheVoiceTranslationWindowSaysWhichSettingToAdd)
{
    writeRunDefaults();
    UserDefaults& d = UserDefaults::standardUserDefaults();
    d.setObject(QStringLiteral("en"), QStringLiteral("LocalLanguageKey"));
    d.setBool(false, QStringLiteral("updateSwitchOn"));
    ASSERT_TRUE(d.synchronize());
    cloud.writeServiceSettings({{QStringLiteral("kx/translate_host"), QString()}});
    cloud.expectCountry("US");
    cloud.expectKxSpeech(QStringLiteral("0"), {QStringLiteral("你好世界")});
    ASSERT_TRUE(app.start(QStringLiteral("vexo.run.debug=true\nvexo.app.info=true")));
    ASSERT_EQ(app.waitUntilReady(), QString());
    target.focus();

    ASSERT_EQ(holdWhileSpeaking(FeatureKeyPress::kTranslationKey), QString());
    const QString window =
        QStringLiteral(
            "translation: 你好世界  | The service is not set up. Add [kx] translate_host to %1, then "
            "try again.")
            .arg(ContainerPaths::servicesFile());
    EXPECT_TRUE(waitUntil([&] { return app.windows().contains(window); }, 20000))
        << app.windows().join(u'\n').toStdString();
    EXPECT_TRUE(waitUntil([&] { return !target.received().isEmpty(); }, 20000));
    EXPECT_EQ(target.received(), QStringList{QStringLiteral("你好世界 ")});
    EXPECT_EQ(cloud.translation.connections(), 0);
    EXPECT_EQ(app.windows().filter(QStringLiteral("failed: ")).size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Homes, ServicesNotSetUp, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
