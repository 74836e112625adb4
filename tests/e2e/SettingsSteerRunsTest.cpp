// Choices made on the settings pages steer the next run, end to end: the built
// application on the private X and sound servers, its pages clicked through XTest, its
// runs talking to stand-ins of the cloud services that check every request.
#include "platform/foundation/UserDefaults.h"
#include "support/AppProcess.h"
#include "support/CloudStandIns.h"
#include "support/FeatureKeyPress.h"
#include "support/PulseAudioRig.h"
#include "support/RecordingDesktop.h"
#include "support/StoredDefaults.h"
#include "support/TestHome.h"
#include "support/TestServiceSettings.h"
#include "support/Wait.h"
#include "support/X11PasteTarget.h"
#include "support/XTestDriver.h"
#include "support/XTestPointer.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

constexpr quint8 kTranslationKey = 196; // F18, feature key 79
constexpr quint8 kDictationKey = 197;   // F19, feature key 80
constexpr quint8 kAssistantKey = 198;   // F20, feature key 90

// Where the language page's buttons and the other-settings page's search button lie in
// the main window (the page area starts 136 points down).
const QPoint kDictationLanguageBtn(40 + 20 + 110, 136 + 80 + 50 + 17);
const QPoint kTranslationTargetBtn(40 + 312 + 110, 136 + 192 + 50 + 17);
const QPoint kOtherTab(655, 94);
const QPoint kSearchBtn(40 + 576 + 90, 136 + 62 + 3 * 80 + 23 + 17);

QStringList visibleWindows(const QString& name)
{
    QProcess x;
    x.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--name"), QStringLiteral("^%1$").arg(name)});
    x.waitForFinished(5000);
    return QString::fromUtf8(x.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

class SettingsSteerRuns : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_rig = std::make_unique<PulseAudioRig>();
        if (!s_rig->start())
            s_rigError = s_rig->serverLog();
        if (s_speech.isEmpty())
            s_speech = PulseAudioRig::speech(QStringLiteral("what a fine day to talk to the mouse"));
    }
    static void TearDownTestSuite() { s_rig.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_rigError.isEmpty()) << s_rigError.toStdString();
        ASSERT_TRUE(cloud.start());
        ASSERT_TRUE(target.isValid());
        ASSERT_TRUE(keys.isValid());
        ASSERT_TRUE(pointer.isValid());
        ASSERT_TRUE(desktop.addBrowser());
    }

    void TearDown() override
    {
        EXPECT_TRUE(app.stop());
        EXPECT_EQ(cloud.violations().join(u'\n').toStdString(), "") << "the stand-ins saw faults";
        if (HasFailure())
            std::fprintf(stderr, "---- application stderr ----\n%s\n", qPrintable(app.output()));
    }

    void launch(const QByteArray& country, const QString& language, const QString& dictationValue)
    {
        UserDefaults& d = UserDefaults::standardUserDefaults();
        d.setObject(QStringLiteral("第一次已经初始化"), QStringLiteral("k_firstUse"));
        d.setObject(language, QStringLiteral("LocalLanguageKey"));
        d.setObject(QString::fromLatin1(country), QStringLiteral("CountriesCode"));
        d.setObject(country == "CN" ? QStringLiteral("YES") : QStringLiteral("NO"),
                    QStringLiteral("K_IpLocation"));
        d.setObject(dictationValue, QStringLiteral("dictationValue"));
        d.setObject(QStringLiteral("3"), QStringLiteral("translationTargetValue"));
        d.setObject(QString::fromLatin1(CloudStandIns::serialNumber), QStringLiteral("MouseSerialNumber"));
        d.setBool(false, QStringLiteral("updateSwitchOn"));
        ASSERT_TRUE(d.synchronize());
        cloud.writeServiceSettings();
        cloud.expectCountry(country);
        ASSERT_TRUE(app.start(QStringLiteral("vexo.run.debug=true\nvexo.app.info=true\nvexo.main.info=true\n"
                                             "vexo.settings.info=true")));
        ASSERT_EQ(app.waitUntilReady(), QString());
        ASSERT_TRUE(
            waitUntil([&] { return !visibleWindows(QStringLiteral("Vexo Mouse")).isEmpty(); }, 20000));
    }

    void clickInWindow(const QPoint& at)
    {
        const QStringList ids = visibleWindows(QStringLiteral("Vexo Mouse"));
        ASSERT_FALSE(ids.isEmpty());
        pointer.click(pointer.windowRect(ids.first().toUInt()).topLeft() + at);
    }

    // Clicks a button of a page, then row `row` of the picker it opens.
    void choose(const QPoint& button, const char* picker, int row)
    {
        const int start = int(app.lines().size());
        ASSERT_NO_FATAL_FAILURE(clickInWindow(button));
        const QRegularExpression re(
            QStringLiteral(R"(^vexo\.main: popover %1 shown at (-?\d+),(-?\d+) (\d+)x(\d+))")
                .arg(QLatin1String(picker)));
        QRegularExpressionMatch m;
        ASSERT_TRUE(app.waitForLine(
            [&](const QString& line) {
                m = re.match(line);
                return m.hasMatch();
            },
            20000, start));
        const QPoint origin(m.captured(1).toInt(), m.captured(2).toInt());
        pointer.click(origin + QPoint(40, row * 32 + 16));
    }

    void speakWithKey(quint8 keycode)
    {
        target.focus();
        ASSERT_EQ(FeatureKeyPress::holdWhileSpeaking(app, keys, *s_rig, keycode, s_speech,
                                                     home.documents() + QStringLiteral("/vexo_mouse.pcm")),
                  QString());
    }

    QStringList pasted(int count)
    {
        waitUntil([&] { return target.received().size() >= count; }, 20000);
        spinFor(300);
        return target.received();
    }

    static inline std::unique_ptr<PulseAudioRig> s_rig;
    static inline QString s_rigError;
    static inline QByteArray s_speech;

    TestHome home;
    CloudStandIns cloud{s_speech};
    RecordingDesktop desktop{home};
    X11PasteTarget target;
    XTestDriver keys;
    XTestPointer pointer;
    AppProcess app{home};
};

} // namespace

TEST_F(SettingsSteerRuns, ADictationLanguageAndATargetChosenAbroadReachTheKxServices)
{
    ASSERT_NO_FATAL_FAILURE(launch("US", QStringLiteral("en"), QStringLiteral("0")));
    // English_foreign: row 3 is Japanese, KX id 18.
    ASSERT_NO_FATAL_FAILURE(choose(kDictationLanguageBtn, "RQSelectedLanguageViewController", 3));
    ASSERT_TRUE(waitUntil(
        [&] { return StoredDefaults::value(home, QStringLiteral("dictationValue")) == "18"; }, 10000));
    cloud.expectKxSpeech(QStringLiteral("18"), {QStringLiteral("こんにちは")});
    ASSERT_NO_FATAL_FAILURE(speakWithKey(kDictationKey));
    EXPECT_EQ(pasted(1), QStringList{QStringLiteral("こんにちは")});

    // Row 1 of the target list: Chinese (traditional characters), KX id 2.
    ASSERT_NO_FATAL_FAILURE(choose(kTranslationTargetBtn, "RQSelectedLanguageViewController", 1));
    ASSERT_TRUE(waitUntil(
        [&] { return StoredDefaults::value(home, QStringLiteral("translationTargetValue")) == "2"; }, 10000));
    cloud.expectKxSpeech(QStringLiteral("18"), {QStringLiteral("ありがとう")});
    cloud.expectTranslation(QStringLiteral("ありがとう"), 18, 2, QStringLiteral("謝謝"));
    ASSERT_NO_FATAL_FAILURE(speakWithKey(kTranslationKey));
    EXPECT_EQ(pasted(3), (QStringList{QStringLiteral("こんにちは"), QStringLiteral("ありがとう"),
                                      QStringLiteral("謝謝")}));
}

TEST_F(SettingsSteerRuns, MandarinChosenInChinaGoesToIflytek)
{
    ASSERT_NO_FATAL_FAILURE(launch("CN", QStringLiteral("zh-Hans"), QStringLiteral("18")));
    // In China the first list: row 0 is iFlytek's Mandarin, "zh_cn".
    ASSERT_NO_FATAL_FAILURE(choose(kDictationLanguageBtn, "RQSelectedLanguageViewController", 0));
    ASSERT_TRUE(waitUntil(
        [&] { return StoredDefaults::value(home, QStringLiteral("dictationValue")) == "zh_cn"; }, 10000));
    cloud.expectIflytekDictation(QStringLiteral("zh_cn"), QStringLiteral("zh_cn"),
                                 {QStringLiteral("今天"), QStringLiteral("天气很好")});
    ASSERT_NO_FATAL_FAILURE(speakWithKey(kDictationKey));
    EXPECT_EQ(pasted(1), QStringList{QStringLiteral("今天天气很好")});
}

TEST_F(SettingsSteerRuns, ASearchEngineChosenIsTheHostOfTheNextSearch)
{
    ASSERT_NO_FATAL_FAILURE(launch("US", QStringLiteral("en"), QStringLiteral("0")));
    ASSERT_NO_FATAL_FAILURE(clickInWindow(kOtherTab));
    // The country answer stored Google; Baidu is row 0 of the list.
    ASSERT_NO_FATAL_FAILURE(choose(kSearchBtn, "RQSelectedTitleManagerViewController", 0));
    ASSERT_TRUE(waitUntil(
        [&] { return StoredDefaults::value(home, QStringLiteral("K_searchEngineString")) == "Baidu"; },
        10000));
    cloud.expectKxSpeech(QStringLiteral("0"), {QStringLiteral("cats & dogs")});
    ASSERT_NO_FATAL_FAILURE(speakWithKey(kAssistantKey));
    EXPECT_TRUE(waitUntil([&] { return !desktop.openedAddresses().isEmpty(); }, 15000));
    EXPECT_EQ(
        desktop.openedAddresses(),
        QStringList{
            QStringLiteral("https://%1/s?ie=UTF-8&wd=cats%20%26%20dogs").arg(CloudStandIns::baiduHost)});
}
