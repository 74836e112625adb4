// Choices made on the settings pages steer the next run, end to end: the built
// application on the private X and sound servers, its pages clicked through XTest, its
// runs talking to stand-ins of the cloud services that check every request.
#include "platform/foundation/UserDefaults.h"
#include "support/FeatureKeyPress.h"
#include "support/FeatureRunTest.h"
#include "support/LaterStartDefaults.h"
#include "support/StoredDefaults.h"
#include "support/Wait.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Where the language page's buttons and the other-settings page's search button lie in
// the main window (the page area starts 136 points down).
const QPoint kDictationLanguageBtn(40 + 20 + 110, 136 + 80 + 50 + 17);
const QPoint kTranslationTargetBtn(40 + 312 + 110, 136 + 192 + 50 + 17);
const QPoint kOtherTab(655, 94);
const QPoint kSearchBtn(40 + 576 + 90, 136 + 62 + 3 * 80 + 23 + 17);

class SettingsSteerRuns : public FeatureRunTest
{
protected:
    void launch(const QByteArray& country, const QString& language, const QString& dictationValue)
    {
        LaterStartDefaults::write(country);
        UserDefaults& d = UserDefaults::standardUserDefaults();
        d.setObject(language, QStringLiteral("LocalLanguageKey"));
        d.setObject(dictationValue, QStringLiteral("dictationValue"));
        d.setObject(QStringLiteral("3"), QStringLiteral("translationTargetValue"));
        d.setObject(QString::fromLatin1(CloudStandIns::serialNumber), QStringLiteral("MouseSerialNumber"));
        d.setBool(false, QStringLiteral("updateSwitchOn"));
        ASSERT_NO_FATAL_FAILURE(
            startApp(country, QStringLiteral("vexo.run.debug=true\nvexo.app.info=true\n"
                                             "vexo.main.info=true\nvexo.settings.info=true")));
        ASSERT_TRUE(waitForMainWindow());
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
        const QRect frame(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                          m.captured(4).toInt());
        ASSERT_TRUE(pointer.waitForWindowAt(app.pid(), frame, 20000)) << picker << " is not on the screen";
        pointer.click(frame.topLeft() + QPoint(40, row * 32 + 16));
    }

    void speakWithKey(quint8 keycode)
    {
        target.focus();
        ASSERT_EQ(holdWhileSpeaking(keycode), QString());
    }

    QStringList pasted(int count)
    {
        waitUntil([&] { return target.received().size() >= count; }, 20000);
        spinFor(300);
        return target.received();
    }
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
    ASSERT_NO_FATAL_FAILURE(speakWithKey(FeatureKeyPress::kDictationKey));
    EXPECT_EQ(pasted(1), QStringList{QStringLiteral("こんにちは")});

    // Row 1 of the target list: Chinese (traditional characters), KX id 2.
    ASSERT_NO_FATAL_FAILURE(choose(kTranslationTargetBtn, "RQSelectedLanguageViewController", 1));
    ASSERT_TRUE(waitUntil(
        [&] { return StoredDefaults::value(home, QStringLiteral("translationTargetValue")) == "2"; }, 10000));
    cloud.expectKxSpeech(QStringLiteral("18"), {QStringLiteral("ありがとう")});
    cloud.expectTranslation(QStringLiteral("ありがとう"), 18, 2, QStringLiteral("謝謝"));
    ASSERT_NO_FATAL_FAILURE(speakWithKey(FeatureKeyPress::kTranslationKey));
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
    ASSERT_NO_FATAL_FAILURE(speakWithKey(FeatureKeyPress::kDictationKey));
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
    ASSERT_NO_FATAL_FAILURE(speakWithKey(FeatureKeyPress::kAssistantKey));
    EXPECT_TRUE(waitUntil([&] { return !desktop.openedAddresses().isEmpty(); }, 15000));
    EXPECT_EQ(
        desktop.openedAddresses(),
        QStringList{
            QStringLiteral("https://%1/s?ie=UTF-8&wd=cats%20%26%20dogs").arg(CloudStandIns::baiduHost)});
}
