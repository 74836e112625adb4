// The language page: its language files, the pickers and what a choice stores, the two
// swaps, the switches, and the texts shown for absent displays.
#include "platform/foundation/UserDefaults.h"
#include "services/support/RQChangeLanguage.h"
#include "settings/RQLanguagePairDefaults.h"
#include "settings/pages/RQSelectedLanguageCell.h"
#include "settings/pages/RQSelectedLanguageViewController.h"
#include "settings/pages/RQVexoLanguageSettingView.h"
#include "support/PopoverPresenterRecorder.h"
#include "support/TestHome.h"
#include "support/Wait.h"
#include "ui/controls/RQMainCustomButton.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Every helper goes through this one standard store, the same one the page reads and writes, so a
// value stored here reaches the page and a page's choice can be read back here.
UserDefaults& defaults()
{
    return UserDefaults::standardUserDefaults();
}

// Tests check the result with isNull to tell a key that was never written, as after reloadDefault
// or a click that opened no picker.
QString stored(const char* key)
{
    return defaults().stringForKey(QString::fromLatin1(key));
}

// The store takes the value first and the key second.
void store(const char* key, const QString& value)
{
    defaults().setObject(value, QString::fromLatin1(key));
}

// Reduces a decoded list to its ids in file order, so whole lists, order included, compare as one
// QStringList.
QStringList ids(const QList<RQLanguageModel>& list)
{
    QStringList out;
    for (const RQLanguageModel& entry : list)
        out << entry.id;
    return out;
}

// Each test gets a fresh fixture, so the interface language is reset to zh-Hans before every test;
// the fixed Chinese titles the tests expect depend on that.
class LanguagePage : public ::testing::Test
{
protected:
    void SetUp() override { RQChangeLanguage::setUserLanguage(QStringLiteral("zh-Hans")); }

    // Builds a new page that presents its pickers through the recorder and shows it at once.
    // Showing is what loads the stored pairs into the buttons, so values must be stored before
    // this call, or the page hidden and shown again, to appear.
    std::unique_ptr<RQVexoLanguageSettingView> page()
    {
        auto view = std::make_unique<RQVexoLanguageSettingView>();
        view->setTarget(&presenter);
        view->show();
        return view;
    }

    // Declared before the presenter, so it is constructed first and destroyed last.
    TestHome home;
    PopoverPresenterRecorder presenter;
};

} // namespace

// Each of the eight files (four bases, each plain and "_foreign") must decode with no error, hold
// exactly the expected ids in order, and give every entry a name that is not blank after trimming.
// An unknown file name yields an empty list and a non-empty error.
TEST(LanguageFiles, EveryFileDecodesWithTheIdsTheSystemNames)
{
    // The ids every plain file holds, in order. The foreign files drop the three letter ids and
    // add "0" and "3", giving six entries instead of seven.
    const QStringList first{QStringLiteral("zh_cn"), QStringLiteral("en_us"), QStringLiteral("cantonese"),
                            QStringLiteral("2"),     QStringLiteral("18"),    QStringLiteral("27"),
                            QStringLiteral("64")};
    const QStringList foreign{QStringLiteral("0"),  QStringLiteral("2"),  QStringLiteral("3"),
                              QStringLiteral("18"), QStringLiteral("27"), QStringLiteral("64")};
    for (const char* base : {"Chinese", "ChineseTraditional", "English", "Japanese"}) {
        for (const bool isForeign : {false, true}) {
            const QString name =
                QString::fromLatin1(base) + (isForeign ? QStringLiteral("_foreign") : QString());
            // Names the file in any failure message raised inside this iteration.
            SCOPED_TRACE(name.toStdString());
            QString error;
            const QList<RQLanguageModel> list = RQVexoLanguageSettingView::readLanguageFile(name, &error);
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_EQ(ids(list), isForeign ? foreign : first);
            for (const RQLanguageModel& entry : list)
                EXPECT_FALSE(entry.name.trimmed().isEmpty());
        }
    }
    QString error;
    EXPECT_TRUE(RQVexoLanguageSettingView::readLanguageFile(QStringLiteral("Klingon"), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

// The interface language picks a base file, and the result is always that base followed by the
// same base with "_foreign". Traced: "zh-HK" gives Traditional; "zh-Hant" and the empty code both
// fall back to English.
TEST(LanguageFiles, ChosenByTheInterfaceLanguage)
{
    const struct
    {
        const char* language;
        const char* first;
    } cases[] = {{"zh-Hans", "Chinese"}, {"zh-HK", "ChineseTraditional"}, {"en", "English"},
                 {"ja", "Japanese"},     {"zh-Hant", "English"},          {"", "English"}};
    for (const auto& c : cases) {
        const QStringList files =
            RQVexoLanguageSettingView::languageFilesFor(QString::fromLatin1(c.language));
        EXPECT_EQ(files,
                  (QStringList{QString::fromLatin1(c.first), QString::fromLatin1(c.first) + "_foreign"}))
            << c.language;
    }
}

// The dictation picker lists the plain array only when the country code is "CN"; "US" and an empty
// code both get the foreign array. Each pass reopens the picker and picks row 1, so the stored
// pair changes from pass to pass.
TEST_F(LanguagePage, DictationPickerListsByCountryAndStoresTheChoice)
{
    auto view = page();
    for (const char* country : {"CN", "US", ""}) {
        SCOPED_TRACE(country);
        store("CountriesCode", QString::fromLatin1(country));
        // Reload so that the country code stored just before decides which array the picker lists.
        view->reloadData();
        view->dictationLanguageBtn()->click();
        auto* picker = presenter.last<RQSelectedLanguageViewController>();
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->size(), QSize(180, 200));
        EXPECT_EQ(presenter.presentations.last().positioningView, view->dictationLanguageBtn());
        EXPECT_EQ(presenter.presentations.last().preferredEdge, RQPopoverPresenter::kPreferredEdgeMaxY);
        EXPECT_EQ(presenter.presentations.last().behavior, RQPopoverPresenter::kBehaviorTransient);
        const bool china = QLatin1String(country) == QLatin1String("CN");
        EXPECT_EQ(picker->listArray(), china ? view->languageArray() : view->otherLanguageArray());
        // QPointer turns null once the popover is destroyed, which is how the wait below sees it
        // close.
        QPointer<Popover> popover = presenter.presentations.last().popover;
        ASSERT_TRUE(popover && popover->isVisible());

        // Row 1: a real click on its cell.
        RQSelectedLanguageCell* cell = picker->cellAt(1);
        ASSERT_NE(cell, nullptr);
        // Clicks inside the cell, at (10,10), so that selection goes through the cell's own mouse
        // handling.
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(10, 10));
        const RQLanguageModel entry = picker->listArray().at(1);
        EXPECT_EQ(stored("dictationValue"), entry.id);
        EXPECT_EQ(stored("dictationString"), entry.name);
        EXPECT_EQ(view->dictationLanguageBtn()->text(), entry.name);
        // The dictation and voice-translation source buttons share one pair, so a choice on either
        // updates both titles.
        EXPECT_EQ(view->translationOriginalLanguageBtn()->text(), entry.name);
        // Closing happens after the click returns, so the check polls instead of testing at once.
        EXPECT_TRUE(waitUntil([&] { return !popover; }));
    }
    // The voice-translation source picker is the same list and pair.
    store("CountriesCode", QStringLiteral("CN"));
    // With "CN" this picker lists the plain array. Its row 0 has id "zh_cn", whose zh-Hans name is
    // the title checked below.
    view->translationOriginalLanguageBtn()->click();
    auto* picker = presenter.last<RQSelectedLanguageViewController>();
    ASSERT_NE(picker, nullptr);
    picker->tableViewShouldSelectRow(0);
    EXPECT_EQ(stored("dictationValue"), QStringLiteral("zh_cn"));
    EXPECT_EQ(view->dictationLanguageBtn()->text(), QStringLiteral("普通话(中国)"));
}

// Even with "CN", the target and word pickers list the foreign array. Row 3 of that array is id
// "18" (order 0, 2, 3, 18, …), and its zh-Hans name is "日语(日本)".
TEST_F(LanguagePage, TargetAndWordPickersListKxLanguagesOnly)
{
    store("CountriesCode", QStringLiteral("CN"));
    auto view = page();
    const struct
    {
        QPushButton* button;
        const char* valueKey;
        const char* displayKey;
    } pickers[] = {
        {view->translationTargetLanguageBtn(), "translationTargetValue", "translationTargetString"},
        {view->worldTranslationOriginalLanguageBtn(), "k_wordOriginalTranslationValue",
         "wordOriginalTranslationString"},
        {view->worldTranslationTargetLanguageBtn(), "k_wordTargetTranslationValue",
         "wordTargetTranslationString"},
    };
    for (const auto& p : pickers) {
        SCOPED_TRACE(p.valueKey);
        const QString dictationTitle = view->dictationLanguageBtn()->text();
        p.button->click();
        auto* picker = presenter.last<RQSelectedLanguageViewController>();
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->listArray(), view->otherLanguageArray());
        // The first selection stores its pair and starts closing the picker.
        picker->tableViewShouldSelectRow(3);
        // A second click before it has closed chooses nothing more.
        picker->tableViewShouldSelectRow(0);
        EXPECT_EQ(stored(p.valueKey), QStringLiteral("18"));
        EXPECT_EQ(stored(p.displayKey), QStringLiteral("日语(日本)"));
        EXPECT_EQ(p.button->text(), QStringLiteral("日语(日本)"));
        // These pickers leave the dictation pair alone.
        EXPECT_EQ(view->dictationLanguageBtn()->text(), dictationTitle);
    }
}

// The voice swap in China turns an iFlytek value such as "zh_cn" or "en_us" into "0" on the target
// side, and a "0" target into "zh_cn" on the dictation side. Each gets the interface language's
// name: "中文简体(中国)" in zh-Hans, "普通話(中國)" in zh-HK, "中国語の簡体" in ja. Other values trade sides
// unchanged. With "NO", or with no location key at all, the two pairs simply trade places.
TEST_F(LanguagePage, VoiceTranslationSwap)
{
    struct Pair
    {
        const char* display;
        const char* value;
    };
    const struct
    {
        const char* what;
        const char* ip;
        const char* language;
        Pair dictation, target;
        Pair newDictation, newTarget;
    } cases[] = {
        {"China, iFlytek Mandarin to English",
         "YES",
         "zh-Hans",
         {"普通话(中国)", "zh_cn"},
         {"英语", "3"},
         {"英语", "3"},
         {"中文简体(中国)", "0"}},
        {"China, iFlytek English becomes Chinese",
         "YES",
         "en",
         {"English(US)", "en_us"},
         {"Japanese", "18"},
         {"Japanese", "18"},
         {"Chinese(Simplified)", "0"}},
        {"China, Chinese target becomes iFlytek Mandarin",
         "YES",
         "zh-HK",
         {"英語", "3"},
         {"中文簡體(中國)", "0"},
         {"普通話(中國)", "zh_cn"},
         {"英語", "3"}},
        {"China, Japanese names",
         "YES",
         "ja",
         {"日本語", "18"},
         {"中国語(簡体字)", "0"},
         {"中国語の簡体", "zh_cn"},
         {"日本語", "18"}},
        {"outside China the pairs trade places unchanged",
         "NO",
         "en",
         {"English(US)", "en_us"},
         {"Chinese(Simplified)", "0"},
         {"Chinese(Simplified)", "0"},
         {"English(US)", "en_us"}},
        {"no country yet",
         "",
         "zh-Hans",
         {"普通话(中国)", "zh_cn"},
         {"英语", "3"},
         {"英语", "3"},
         {"普通话(中国)", "zh_cn"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RQChangeLanguage::setUserLanguage(QString::fromLatin1(c.language));
        // A non-empty location is stored; an empty one removes the key, so the last case runs with
        // no location at all.
        if (*c.ip)
            store("K_IpLocation", QString::fromLatin1(c.ip));
        else
            defaults().removeObjectForKey(QStringLiteral("K_IpLocation"));
        store("dictationString", QString::fromUtf8(c.dictation.display));
        store("dictationValue", QString::fromUtf8(c.dictation.value));
        store("translationTargetString", QString::fromUtf8(c.target.display));
        store("translationTargetValue", QString::fromUtf8(c.target.value));
        // The page is built after the pairs are stored, so it starts from them.
        auto view = page();
        view->translationChangeToButton()->click();
        EXPECT_EQ(stored("dictationString"), QString::fromUtf8(c.newDictation.display));
        EXPECT_EQ(stored("dictationValue"), QString::fromUtf8(c.newDictation.value));
        EXPECT_EQ(stored("translationTargetString"), QString::fromUtf8(c.newTarget.display));
        EXPECT_EQ(stored("translationTargetValue"), QString::fromUtf8(c.newTarget.value));
        EXPECT_EQ(view->dictationLanguageBtn()->text(), QString::fromUtf8(c.newDictation.display));
        EXPECT_EQ(view->translationOriginalLanguageBtn()->text(), QString::fromUtf8(c.newDictation.display));
        EXPECT_EQ(view->translationTargetLanguageBtn()->text(), QString::fromUtf8(c.newTarget.display));
    }
}

// Unlike the voice swap, the word swap in China trades the pairs as they are: the "0" source
// becomes the target unchanged, with no "zh_cn" conversion.
TEST_F(LanguagePage, WordTranslationSwapTradesThePairs)
{
    store("K_IpLocation", QStringLiteral("YES"));
    store("wordOriginalTranslationString", QStringLiteral("中文简体(中国)"));
    store("k_wordOriginalTranslationValue", QStringLiteral("0"));
    store("wordTargetTranslationString", QStringLiteral("英语"));
    store("k_wordTargetTranslationValue", QStringLiteral("3"));
    auto view = page();
    view->worldTranslationChangeToButton()->click();
    EXPECT_EQ(stored("wordOriginalTranslationString"), QStringLiteral("英语"));
    EXPECT_EQ(stored("k_wordOriginalTranslationValue"), QStringLiteral("3"));
    EXPECT_EQ(stored("wordTargetTranslationString"), QStringLiteral("中文简体(中国)"));
    EXPECT_EQ(stored("k_wordTargetTranslationValue"), QStringLiteral("0"));
    EXPECT_EQ(view->worldTranslationOriginalLanguageBtn()->text(), QStringLiteral("英语"));
    EXPECT_EQ(view->worldTranslationTargetLanguageBtn()->text(), QStringLiteral("中文简体(中国)"));
}

// Each switch starts off: the absent key reads as false, the button's accessible name is "off",
// and its image is recorded. Two clicks turn it on and then off again.
TEST_F(LanguagePage, SwitchesToggleTheirSettingAndLook)
{
    auto view = page();
    const struct
    {
        RQMainCustomButton* button;
        QLabel* caption;
        const char* key;
        const char* onKey;
        const char* offKey;
    } switches[] = {
        {view->dictationSymbolBtn(), view->dictationSymbolTF(), "k_symbolSwitchOn",
         "foundation_app_language_dictationSymbolString", "foundation_app_language_dictationNoSymbolString"},
        {view->worldTranslationSwitchBtn(), view->worldTranslationStateTF(), "transformWordSwitchOn",
         "foundation_app_language_worldTranslationSwitchOnString",
         "foundation_app_language_worldTranslationSwitchOffString"},
    };
    for (const auto& s : switches) {
        SCOPED_TRACE(s.key);
        const QString key = QString::fromLatin1(s.key);
        EXPECT_FALSE(defaults().boolForKey(key));
        EXPECT_EQ(s.button->accessibleName(), QStringLiteral("off"));
        const QImage off = s.button->currentImage();
        for (bool expected : {true, false}) {
            QTest::mouseClick(s.button, Qt::LeftButton, {}, QPoint(5, 5));
            // The stored flag may change after the click returns, so the check polls until it
            // matches.
            ASSERT_TRUE(waitUntil([&] { return defaults().boolForKey(key) == expected; }));
            EXPECT_EQ(s.button->accessibleName(), expected ? QStringLiteral("on") : QStringLiteral("off"));
            // The caption follows the state, using the localized on or off text for the current
            // interface language.
            EXPECT_EQ(s.caption->text(),
                      RQChangeLanguage::localizedString(QString::fromLatin1(expected ? s.onKey : s.offKey)));
            // The image differs from the recorded off image exactly while the switch is on.
            EXPECT_EQ(s.button->currentImage() == off, !expected);
        }
    }
}

// With nothing stored and the interface language zh-Hans, each button shows a fixed title. The
// word source title starts as "简体中文" and becomes "简体中文(中国)" after reloadDefault, which still
// writes no dictation value.
TEST_F(LanguagePage, AbsentDisplaysShowFixedTexts)
{
    auto view = page();
    EXPECT_EQ(view->dictationLanguageBtn()->text(), QStringLiteral("普通话(中国)"));
    EXPECT_EQ(view->translationOriginalLanguageBtn()->text(), QStringLiteral("普通话(中国)"));
    EXPECT_EQ(view->translationTargetLanguageBtn()->text(), QStringLiteral("英语"));
    EXPECT_EQ(view->worldTranslationOriginalLanguageBtn()->text(), QStringLiteral("简体中文"));
    EXPECT_EQ(view->worldTranslationTargetLanguageBtn()->text(), QStringLiteral("英语"));
    view->reloadDefault();
    EXPECT_EQ(view->worldTranslationOriginalLanguageBtn()->text(), QStringLiteral("简体中文(中国)"));
    EXPECT_TRUE(stored("dictationValue").isNull());

    // A display stored behind the page's back shows at the next show.
    store("translationTargetString", QStringLiteral("日语(日本)"));
    // Hiding and showing again re-reads the store, so the target stored behind the page's back now
    // shows.
    view->hide();
    view->show();
    EXPECT_EQ(view->translationTargetLanguageBtn()->text(), QStringLiteral("日语(日本)"));
}

// Every pair that a list (of any interface language) or a language-pair rule holds
// shows as stored. A pair whose value one of them offers shows the language of that
// value: with the stored display where that is one of its names, else with the name of
// the interface language's lists (an absent display, one that names nothing or another
// language). A pair whose value none of them offers for it ("42", text made of bytes
// that were no UTF-8, a dictation value in a word pair), or that has no value and a
// display none of them holds, counts as absent: the country rule's pair shows for it.
// The swaps carry the pairs as shown.
TEST_F(LanguagePage, StoredPairsShowTheLanguageOfTheirValueOrTheCountryRulesPair)
{
    const struct
    {
        const char* display;
        const char* value;
    } voiceKeys[] = {{"dictationString", "dictationValue"},
                     {"translationTargetString", "translationTargetValue"}},
      wordKeys[] = {{"wordOriginalTranslationString", "k_wordOriginalTranslationValue"},
                    {"wordTargetTranslationString", "k_wordTargetTranslationValue"}};
    // Writes the display and the value of one pair under the two keys given, so each slot is
    // filled as a whole.
    const auto storePair = [](const auto& keys, const RQLanguagePair& pair) {
        store(keys.display, pair.display);
        store(keys.value, pair.value);
    };
    // Also checks that the voice source title mirrors dictation. Returns the four titles in order:
    // dictation, translation target, word source, word target.
    const auto shown = [](RQVexoLanguageSettingView& view) {
        EXPECT_EQ(view.translationOriginalLanguageBtn()->text(), view.dictationLanguageBtn()->text());
        return QStringList{view.dictationLanguageBtn()->text(), view.translationTargetLanguageBtn()->text(),
                           view.worldTranslationOriginalLanguageBtn()->text(),
                           view.worldTranslationTargetLanguageBtn()->text()};
    };

    // What the lists and rules hold, for the page's pairs in every interface language.
    QList<RQLanguagePair> voice, word;
    // Gathers every entry of both lists in all four interface languages. Plain-file entries become
    // voice pairs and foreign-file entries become word pairs.
    for (const char* language : {"zh-Hans", "zh-HK", "en", "ja"}) {
        const QStringList files = RQVexoLanguageSettingView::languageFilesFor(QString::fromLatin1(language));
        for (int i = 0; i < 2; ++i)
            for (const RQLanguageModel& entry : RQVexoLanguageSettingView::readLanguageFile(files.at(i)))
                (i == 0 ? voice : word) << RQLanguagePair{entry.name, entry.id};
    }
    // The voice side also takes every word pair, since its target picker lists the foreign array.
    voice += word;
    QList<RQLanguagePairRow> rows;
    // Adds the rule rows: the first-run row for five system languages, and both reset rows for
    // each interface language and each location state.
    for (const char* system : {"zh-Hans", "vi", "id", "ja", "en"})
        rows << RQLanguagePairDefaults::firstRunRow(QString::fromLatin1(system));
    for (const char* language : {"zh-Hans", "zh-HK", "en", "ja"}) {
        const QString code = QString::fromLatin1(language);
        for (const bool ip : {false, true})
            rows << RQLanguagePairDefaults::interfaceLanguageResetRow(ip, code)
                 << RQLanguagePairDefaults::countryResetRow(ip, code);
        // Adds the Chinese Simplified name with value "0" and the Mandarin name with value "zh_cn"
        // in each interface language.
        voice << RQLanguagePair{RQVexoLanguageSettingView::chineseSimplifiedName(code), QStringLiteral("0")}
              << RQLanguagePair{RQVexoLanguageSettingView::mandarinName(code), QStringLiteral("zh_cn")};
    }
    for (const RQLanguagePairRow& row : rows) {
        voice << row.dictation << row.translationTarget;
        word << row.wordSource << row.wordTarget;
    }
    // Checked under English and outside China, so pairs named in another interface language must
    // still show exactly as stored.
    RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
    store("K_IpLocation", QStringLiteral("NO"));
    for (const RQLanguagePair& pair : voice) {
        for (const auto& keys : voiceKeys)
            storePair(keys, pair);
        // A fresh page per pair shows the stored display on both voice buttons.
        EXPECT_EQ(shown(*page()).mid(0, 2), QStringList(2, pair.display)) << pair.display.toStdString();
    }
    for (const RQLanguagePair& pair : word) {
        for (const auto& keys : wordKeys)
            storePair(keys, pair);
        EXPECT_EQ(shown(*page()).mid(2), QStringList(2, pair.display)) << pair.display.toStdString();
    }

    // What a pair shows: the language of its value where that value is one its lists or
    // rules offer (nothing: the country rule's pair).
    using Shown = std::optional<RQLanguagePair>;
    using P = RQLanguagePair;
    // An empty entry in shows means the slot counts as absent and shows the country rule's pair.
    // Traced in the last case: "Vietnamese" stored with "27" shows "Indonesian", the en list's
    // name for "27", because "Vietnamese" is none of its names. Values such as "03", "3 " and " 3"
    // are not "3", and "Japanese " with a trailing space is not "Japanese", so that entry shows
    // "日语(日本)" from the zh-Hans lists.
    const struct
    {
        const char* ip;
        const char* language;
        RQLanguagePair dictation, target, source, wordTarget;
        Shown shows[4];
    } cases[] = {
        {"NO",
         "en",
         {"true", "en_us"},
         {"42", "3"},
         {"English(US)", "42"},
         {"\uFFFD\uFFFD", "18"},
         {P{"English(US)", "en_us"}, P{"English(US)", "3"}, {}, P{"Japanese", "18"}}},
        {"YES",
         "zh-Hans",
         {"English(US)", "true"},
         {"日本語", "@Invalid()"},
         {"普通话(中国)", "zh_cn"},
         {"Japanese ", "18"},
         {{}, {}, {}, P{"日语(日本)", "18"}}},
        {"YES", "zh-HK", {"true", ""}, {"", "42"}, {"", "zh_cn"}, {"true", ""}, {}},
        {"NO", "ja", {"1", "1"}, {"英语", "03"}, {"", "3 "}, {"英语", " 3"}, {}},
        // An absent display (also "@Invalid()" in the file) with a value.
        {"NO",
         "en",
         {"", "en_us"},
         {"", "3"},
         {"", "3"},
         {"", "18"},
         {P{"English(US)", "en_us"}, P{"English(US)", "3"}, P{"English(US)", "3"}, P{"Japanese", "18"}}},
        {"NO",
         "ja",
         {"", "18"},
         {"", "3"},
         {"", "18"},
         {"", "3"},
         {P{"日本語", "18"}, P{"英語(アメリカ)", "3"}, P{"日本語", "18"}, P{"英語(アメリカ)", "3"}}},
        // A display of the lists that is none of the names of the value.
        {"NO",
         "en",
         {"Japanese", "en_us"},
         {"English(US)", "2"},
         {"Vietnamese", "27"},
         {"日本語", "3"},
         {P{"English(US)", "en_us"}, P{"Chinese(Traditional)", "2"}, P{"Indonesian", "27"},
          P{"English(US)", "3"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const QString language = QString::fromLatin1(c.language);
        RQChangeLanguage::setUserLanguage(language);
        store("K_IpLocation", QString::fromLatin1(c.ip));
        // The country rule follows the location ("YES" counts as true) and the interface language.
        // value_or fills every slot marked absent from it.
        const RQLanguagePairRow rule =
            RQLanguagePairDefaults::countryResetRow(QLatin1String(c.ip) == QLatin1String("YES"), language);
        const RQLanguagePairRow expected{
            c.shows[0].value_or(rule.dictation), c.shows[1].value_or(rule.translationTarget),
            c.shows[2].value_or(rule.wordSource), c.shows[3].value_or(rule.wordTarget)};
        storePair(voiceKeys[0], c.dictation);
        storePair(voiceKeys[1], c.target);
        storePair(wordKeys[0], c.source);
        storePair(wordKeys[1], c.wordTarget);
        auto view = page();
        EXPECT_EQ(shown(*view), (QStringList{expected.dictation.display, expected.translationTarget.display,
                                             expected.wordSource.display, expected.wordTarget.display}));
        // Nothing is written for them until the user chooses.
        EXPECT_EQ(RQLanguagePairDefaults::storedRow(),
                  (RQLanguagePairRow{c.dictation, c.target, c.source, c.wordTarget}));

        // The swaps trade the pairs as shown (outside China the voice swap trades them
        // unchanged; in China it turns a Chinese or iFlytek value into the other side's).
        view->worldTranslationChangeToButton()->click();
        EXPECT_EQ(RQLanguagePairDefaults::storedRow().wordSource, expected.wordTarget);
        EXPECT_EQ(RQLanguagePairDefaults::storedRow().wordTarget, expected.wordSource);
        // Only outside China is the voice swap a plain trade; in China it converts Chinese and
        // iFlytek values, so no plain trade is expected there.
        if (QLatin1String(c.ip) == QLatin1String("NO")) {
            view->translationChangeToButton()->click();
            EXPECT_EQ(RQLanguagePairDefaults::storedRow().dictation, expected.translationTarget);
            EXPECT_EQ(RQLanguagePairDefaults::storedRow().translationTarget, expected.dictation);
        }
        // A freshly built page reading the swapped store shows the same four titles as the page
        // that swapped.
        EXPECT_EQ(shown(*view), shown(*page()));
    }
}

// "zh-Hant" falls back to the English files, so the page's foreign array is the "English_foreign"
// list. After a language change, the page needs reloadData to pick up the Japanese lists.
TEST_F(LanguagePage, TheInterfaceLanguageChoosesTheLists)
{
    RQChangeLanguage::setUserLanguage(QStringLiteral("zh-Hant"));
    auto view = page();
    EXPECT_EQ(view->otherLanguageArray(),
              RQVexoLanguageSettingView::readLanguageFile(QStringLiteral("English_foreign")));
    RQChangeLanguage::setUserLanguage(QStringLiteral("ja"));
    view->reloadData();
    EXPECT_EQ(view->languageArray(), RQVexoLanguageSettingView::readLanguageFile(QStringLiteral("Japanese")));
}

// This page is built directly and never given the recorder as its target, so a click presents no
// picker and stores no dictation value.
TEST_F(LanguagePage, WithoutAPresenterNoPickerOpens)
{
    RQVexoLanguageSettingView view;
    view.show();
    view.dictationLanguageBtn()->click();
    EXPECT_TRUE(presenter.presentations.isEmpty());
    EXPECT_TRUE(stored("dictationValue").isNull());
}
