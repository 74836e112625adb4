/*
 * Drives the language page. Five buttons show four language pairs, two switches flip stored
 * booleans, and two swap buttons trade pairs. Each pair is a display name and a value kept under
 * two user-default keys. shownRow reads them and repairs any pair the language files and default
 * rows don't know, and both the button titles and each picker's opening row come from its result.
 * A pair button opens an RQSelectedLanguageViewController as a popover through m_target; its
 * choice retitles the buttons and stores both keys.
 */
#include "settings/pages/RQVexoLanguageSettingView.h"

#include "ui_RQVexoLanguageSettingView.h"

#include "platform/foundation/FoundationText.h"
#include "platform/foundation/NamedImage.h"
#include "platform/foundation/UserDefaults.h"
#include "services/support/RQChangeLanguage.h"
#include "settings/pages/RQKXLanguageModel.h"
#include "settings/pages/RQSelectedLanguageViewController.h"
#include "ui/controls/RQMainCustomButton.h"
#include "ui/windows/RQPopoverPresenter.h"

#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>

Q_LOGGING_CATEGORY(lcLanguagePage, "vexo.settings")

namespace {

// Turns a Latin-1 key into the text RQChangeLanguage gives for it.
QString localized(const char* key)
{
    return RQChangeLanguage::localizedString(QString::fromLatin1(key));
}

// The string stored under a Latin-1 key in the standard user defaults.
QString stored(const char* key)
{
    return UserDefaults::standardUserDefaults().stringForKey(QString::fromLatin1(key));
}

// An empty display falls back to the fixed title; any other display is kept.
QString orFixed(const QString& display, const QString& fixed)
{
    return display.isEmpty() ? fixed : display;
}

// What the pairs of one kind may hold: the dictation and voice-translation pairs (which
// the swap trades) or the two word-translation pairs. A value is offered when a list or
// a rule gives it to a pair of the kind; each display they give it is one of its names.
struct KnownPairs
{
    // Every display name that any list or rule gives.
    QSet<QString> displays;
    // Each value mapped to every display name given to it.
    QHash<QString, QSet<QString>> namesOf;

    void add(const RQLanguagePair& pair)
    {
        displays.insert(pair.display);
        namesOf[pair.value].insert(pair.display);
    }
    // An empty value is never offered, even if some rule pairs it with a name.
    bool offers(const QString& value) const { return !value.isEmpty() && namesOf.contains(value); }
    bool names(const QString& display, const QString& value) const
    {
        // An unknown value has an empty set, so the answer is false.
        return namesOf.value(value).contains(display);
    }
};

// The four interface languages, in the order of the language popover's rows.
const char* const kInterfaceLanguages[] = {"zh-Hans", "zh-HK", "en", "ja"};

// Builds the table for one kind over all four interface languages, so a pair stored under another
// interface language is still known. For "en", the voice kind reads English and English_foreign,
// while the word kind reads English_foreign only.
KnownPairs knownPairs(bool word)
{
    KnownPairs known;
    for (const char* code : kInterfaceLanguages) {
        const QString language = QString::fromLatin1(code);
        const QStringList files = RQVexoLanguageSettingView::languageFilesFor(language);
        // The word pickers list the second file only.
        for (qsizetype i = word ? 1 : 0; i < files.size(); ++i)
            for (const RQLanguageModel& entry : RQVexoLanguageSettingView::readLanguageFile(files.at(i)))
                known.add({entry.name, entry.id});
        if (!word) {
            // The same two pairs the dictation swap writes, under this language's names.
            known.add({RQVexoLanguageSettingView::chineseSimplifiedName(language), QStringLiteral("0")});
            known.add({RQVexoLanguageSettingView::mandarinName(language), QStringLiteral("zh_cn")});
        }
    }
    // Every default row adds its two pairs of the kind, so the rules' values and names are always
    // known.
    for (const RQLanguagePairRow& row : RQLanguagePairDefaults::allRows()) {
        for (const RQLanguagePair& pair :
             word ? QList{row.wordSource, row.wordTarget} : QList{row.dictation, row.translationTarget})
            known.add(pair);
    }
    return known;
}

// The name `value` has in the first of `lists` (language files) that holds it; else the
// first of the names the lists and rules give it.
QString nameOf(const QString& value, const QStringList& lists, const KnownPairs& known)
{
    // The files are read again on every call. The first list holding the value decides, so the
    // order of the lists sets which name wins.
    for (const QString& list : lists)
        for (const RQLanguageModel& entry : RQVexoLanguageSettingView::readLanguageFile(list))
            if (entry.id == value)
                return entry.name;
    // QSet order is not fixed, so sorting makes the fallback the same on every run. An unknown
    // value gives an empty name.
    QStringList names = known.namesOf.value(value).values();
    names.sort();
    return names.value(0);
}

} // namespace

// What a picker's choice writes: the buttons it retitles and the two keys of its pair.
struct RQVexoLanguageSettingView::PickerTarget
{
    // The two dictation buttons share one pair, so a choice retitles both.
    QList<QPushButton*> buttons;
    QString valueKey;
    QString displayKey;
    // The pair in effect, of those the page shows.
    RQLanguagePair RQLanguagePairRow::*inEffect = nullptr;
    // Only adds a log line naming the chosen id.
    bool wordTarget = false;
};

RQVexoLanguageSettingView::RQVexoLanguageSettingView(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RQVexoLanguageSettingView>())
{
    ui->setupUi(this);
    for (RQMainCustomButton* sw : {ui->dictationSymbolBtn, ui->worldTranslationSwitchBtn})
        sw->setCanSelected(false);
    ui->translationChangeToBtn->setIcon(NamedImage::icon(QStringLiteral("change_icon")));
    ui->worldTranslationChangeToBtn->setIcon(NamedImage::icon(QStringLiteral("change_icon")));
    connect(ui->dictationSymbolBtn, &RQMainCustomButton::actionTriggered, this,
            &RQVexoLanguageSettingView::dictationSymbolBtnClick);
    connect(ui->worldTranslationSwitchBtn, &RQMainCustomButton::actionTriggered, this,
            &RQVexoLanguageSettingView::worldTranslationSwitchBtnClick);
    connect(ui->dictationLanguageBtn, &QPushButton::clicked, this,
            &RQVexoLanguageSettingView::dictationLanguageSelect);
    connect(ui->TranslationOriginalLanguageBtn, &QPushButton::clicked, this,
            &RQVexoLanguageSettingView::translationOriginalLanguageSelect);
    connect(ui->translationTargetLanguageBtn, &QPushButton::clicked, this,
            &RQVexoLanguageSettingView::translationTargetLanguageSelect);
    connect(ui->worldTranslationOriginalLanguageBtn, &QPushButton::clicked, this,
            &RQVexoLanguageSettingView::worldTranslationOriginalLanguageBtnClick);
    connect(ui->worldTranslationTargetLanguageBtn, &QPushButton::clicked, this,
            &RQVexoLanguageSettingView::worldTranslationTargetLanguageBtnClick);
    connect(ui->translationChangeToBtn, &QPushButton::clicked, this,
            &RQVexoLanguageSettingView::translationChangeToBtn);
    connect(ui->worldTranslationChangeToBtn, &QPushButton::clicked, this,
            &RQVexoLanguageSettingView::worldTranslationChangeToBtn);
    // showEvent calls initialize again, so the titles are refreshed on every show as well.
    initialize();
}

RQVexoLanguageSettingView::~RQVexoLanguageSettingView() = default;

QPushButton* RQVexoLanguageSettingView::dictationLanguageBtn() const
{
    return ui->dictationLanguageBtn;
}
QPushButton* RQVexoLanguageSettingView::translationOriginalLanguageBtn() const
{
    return ui->TranslationOriginalLanguageBtn;
}
QPushButton* RQVexoLanguageSettingView::translationTargetLanguageBtn() const
{
    return ui->translationTargetLanguageBtn;
}
QPushButton* RQVexoLanguageSettingView::worldTranslationOriginalLanguageBtn() const
{
    return ui->worldTranslationOriginalLanguageBtn;
}
QPushButton* RQVexoLanguageSettingView::worldTranslationTargetLanguageBtn() const
{
    return ui->worldTranslationTargetLanguageBtn;
}
QPushButton* RQVexoLanguageSettingView::translationChangeToButton() const
{
    return ui->translationChangeToBtn;
}
QPushButton* RQVexoLanguageSettingView::worldTranslationChangeToButton() const
{
    return ui->worldTranslationChangeToBtn;
}
RQMainCustomButton* RQVexoLanguageSettingView::dictationSymbolBtn() const
{
    return ui->dictationSymbolBtn;
}
RQMainCustomButton* RQVexoLanguageSettingView::worldTranslationSwitchBtn() const
{
    return ui->worldTranslationSwitchBtn;
}
QLabel* RQVexoLanguageSettingView::dictationSymbolTF() const
{
    return ui->dictationSymbolTF;
}
QLabel* RQVexoLanguageSettingView::worldTranslationStateTF() const
{
    return ui->worldTranslationStateTF;
}

// Each key is stored and synchronized on its own.
void RQVexoLanguageSettingView::saveString(const QString& text, const QString& key)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(text, key);
    defaults.synchronize();
}

QVariant RQVexoLanguageSettingView::getWithKey(const QString& key)
{
    return UserDefaults::standardUserDefaults().objectForKey(key);
}

// Index 0 is the main list and index 1 its _foreign list; callers rely on both. "zh-HK" gives
// ChineseTraditional and ChineseTraditional_foreign, and any unlisted code gives the English pair.
QStringList RQVexoLanguageSettingView::languageFilesFor(const QString& language)
{
    QString base = QStringLiteral("English");
    if (language == QLatin1String("zh-Hans"))
        base = QStringLiteral("Chinese");
    else if (language == QLatin1String("zh-HK"))
        base = QStringLiteral("ChineseTraditional");
    else if (language == QLatin1String("ja"))
        base = QStringLiteral("Japanese");
    return {base, base + QStringLiteral("_foreign")};
}

QList<RQLanguageModel> RQVexoLanguageSettingView::readLanguageFile(const QString& name, QString* error)
{
    // For example, "English" reads ":/languages/English.json" from the executable's resources.
    QFile file(QStringLiteral(":/languages/%1.json").arg(name));
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("The language file %1.json is missing").arg(name);
        return {};
    }
    RQError decodeError;
    RQKXLanguageModel model;
    // A file that fails to decode or has no language list gives an empty list and the decoder's
    // message.
    if (!model.initWithData(file.readAll(), &decodeError) || !model.language) {
        if (error)
            *error = decodeError.description();
        return {};
    }
    QList<RQLanguageModel> list;
    for (const auto& item : *model.language)
        list.append(RQLanguageModel{item->id, item->name, QString()});
    return list;
}

// The name of the pair valued "0" in each interface language; any other code gets the English
// name.
QString RQVexoLanguageSettingView::chineseSimplifiedName(const QString& language)
{
    if (language == QLatin1String("zh-Hans"))
        return QStringLiteral("中文简体(中国)");
    if (language == QLatin1String("zh-HK"))
        return QStringLiteral("中文簡體(中國)");
    if (language == QLatin1String("ja"))
        return QStringLiteral("中国語の簡体");
    return QStringLiteral("Chinese(Simplified)");
}

// The same shape for the pair valued "zh_cn".
QString RQVexoLanguageSettingView::mandarinName(const QString& language)
{
    if (language == QLatin1String("zh-Hans"))
        return QStringLiteral("普通话(中国)");
    if (language == QLatin1String("zh-HK"))
        return QStringLiteral("普通話(中國)");
    if (language == QLatin1String("ja"))
        return QStringLiteral("中国語の簡体");
    return QStringLiteral("Mandarin(China)");
}

// Returns the stored row, with each pair checked against the tables of its kind. A known value
// keeps its value but takes one of its own names. An unknown non-empty value, or an empty value
// with an unknown name, is replaced by the country rule's pair. An empty value whose name is empty
// or known stays as it is.
RQLanguagePairRow RQVexoLanguageSettingView::shownRow()
{
    RQLanguagePairRow row = RQLanguagePairDefaults::storedRow();
    const QString language = RQChangeLanguage::userLanguage();
    // The fallback pairs depend on the stored K_IpLocation flag and the interface language.
    const RQLanguagePairRow country = RQLanguagePairDefaults::countryResetRow(
        UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("K_IpLocation")), language);
    // The lists and tables are resources of the executable: read once.
    static const KnownPairs voice = knownPairs(false);
    static const KnownPairs word = knownPairs(true);
    // Where a value's name is looked up: the list its picker shows first.
    const QStringList files = languageFilesFor(language);
    const QStringList foreignFirst{files.at(1), files.at(0)};
    // Matches dictationList: when "CN" is stored, the main list comes first.
    const QStringList dictationFirst = stored("CountriesCode") == QLatin1String("CN") ? files : foreignFirst;
    // Each entry binds a pair of row to the rule's pair, the tables of its kind and the lists
    // whose names it prefers.
    const struct
    {
        RQLanguagePair* pair;
        const RQLanguagePair& countryRule;
        const KnownPairs& known;
        QStringList lists;
    } pairs[] = {{&row.dictation, country.dictation, voice, dictationFirst},
                 {&row.translationTarget, country.translationTarget, voice, foreignFirst},
                 {&row.wordSource, country.wordSource, word, {files.at(1)}},
                 {&row.wordTarget, country.wordTarget, word, {files.at(1)}}};
    for (const auto& p : pairs) {
        RQLanguagePair& pair = *p.pair;
        // A display that is not among the names the tables give this value is replaced by the
        // value's name in the lists. A name from another interface language's file is among those
        // names and stays.
        if (p.known.offers(pair.value)) {
            // The value is what the runs use: the page shows the language it names.
            if (!p.known.names(pair.display, pair.value))
                pair.display = nameOf(pair.value, p.lists, p.known);
        } else if (!pair.value.isEmpty() ||
                   (!pair.display.isEmpty() && !p.known.displays.contains(pair.display))) {
            pair = p.countryRule;
        }
    }
    return row;
}

// Rereads the files and retitles on every show, so changes made while the page was hidden appear.
void RQVexoLanguageSettingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    initialize();
}

void RQVexoLanguageSettingView::reloadData()
{
    initialize();
}

void RQVexoLanguageSettingView::initialize()
{
    const QStringList files = languageFilesFor(RQChangeLanguage::userLanguage());
    QString firstError, secondError;
    m_languageArray = readLanguageFile(files.at(0), &firstError);
    m_otherLanguageArray = readLanguageFile(files.at(1), &secondError);
    // The first file's error wins the log line; a failing file leaves its array empty.
    const QString error = !firstError.isEmpty() ? firstError : secondError;
    qCInfo(lcLanguagePage).noquote() << QStringLiteral("---languageArr---%1 ------")
                                            .arg(error.isEmpty() ? QStringLiteral("(null)") : error);

    ui->viewTitleTF->setText(localized("foundation_app_languageSetting_btnTitle"));
    ui->viewDetailTF->setText(localized("foundation_app_languageSetting_btnDetailTitle"));
    ui->dictationLanguage->setText(localized("foundation_app_language_dictationSymbolLanguageString"));
    // The label gets its text but stays hidden.
    ui->dictationLanguage->hide();
    ui->dictationBtn->setText(localized("foundation_app_language_dictationString"));
    ui->translationBtn->setText(localized("foundation_app_language_translationString"));
    ui->worldTranslationBtn->setText(localized("foundation_app_language_worldTranslationString"));
    applySwitches();
    // true picks the first of the two fixed word-source fallbacks; reloadDefault passes false.
    applyTitles(true);
}

void RQVexoLanguageSettingView::applySwitches()
{
    // Using one image for all four states keeps hover and press from changing the look; the
    // accessible name and the caption follow the same flag.
    const auto apply = [](RQMainCustomButton* button, QLabel* caption, bool on, const char* onKey,
                          const char* offKey) {
        const QImage image =
            NamedImage::pixmap(on ? QStringLiteral("otherSetting_sel") : QStringLiteral("otherSetting_nor"),
                               button->iconSize() * 2)
                .toImage();
        for (RQMainButtonState look : {RQMainButtonStateNormal, RQMainButtonStateHover,
                                       RQMainButtonStateHighlight, RQMainButtonStateSelected})
            button->setImage(look, image);
        // Reapplied for the current state so the new image shows at once.
        button->updateButtonApperaceWithState(button->buttonState());
        button->setAccessibleName(on ? QStringLiteral("on") : QStringLiteral("off"));
        caption->setText(localized(on ? onKey : offKey));
    };
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    apply(ui->dictationSymbolBtn, ui->dictationSymbolTF,
          defaults.boolForKey(QStringLiteral("k_symbolSwitchOn")),
          "foundation_app_language_dictationSymbolString", "foundation_app_language_dictationNoSymbolString");
    apply(ui->worldTranslationSwitchBtn, ui->worldTranslationStateTF,
          defaults.boolForKey(QStringLiteral("transformWordSwitchOn")),
          "foundation_app_language_worldTranslationSwitchOnString",
          "foundation_app_language_worldTranslationSwitchOffString");
}

void RQVexoLanguageSettingView::applyTitles(bool fullRebuild)
{
    const RQLanguagePairRow row = shownRow();
    // The translation-original button shows the dictation pair too, because they are one stored
    // pair.
    const QString dictation = orFixed(row.dictation.display, QStringLiteral("普通话(中国)"));
    ui->dictationLanguageBtn->setText(dictation);
    ui->TranslationOriginalLanguageBtn->setText(dictation);
    ui->translationTargetLanguageBtn->setText(orFixed(row.translationTarget.display, QStringLiteral("英语")));
    ui->worldTranslationOriginalLanguageBtn->setText(orFixed(
        row.wordSource.display, fullRebuild ? QStringLiteral("简体中文") : QStringLiteral("简体中文(中国)")));
    ui->worldTranslationTargetLanguageBtn->setText(orFixed(row.wordTarget.display, QStringLiteral("英语")));
}

void RQVexoLanguageSettingView::reloadDefault()
{
    applyTitles(false);
}

void RQVexoLanguageSettingView::dictationSymbolBtnClick()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Flips the stored flag, then redraws both switches from the defaults.
    defaults.setBool(!defaults.boolForKey(QStringLiteral("k_symbolSwitchOn")),
                     QStringLiteral("k_symbolSwitchOn"));
    defaults.synchronize();
    applySwitches();
}

void RQVexoLanguageSettingView::worldTranslationSwitchBtnClick()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(!defaults.boolForKey(QStringLiteral("transformWordSwitchOn")),
                     QStringLiteral("transformWordSwitchOn"));
    defaults.synchronize();
    applySwitches();
}

QList<RQLanguageModel> RQVexoLanguageSettingView::dictationList() const
{
    // Follows the stored country code: "CN" gets the main list, anything else the foreign one.
    return stored("CountriesCode") == QLatin1String("CN") ? m_languageArray : m_otherLanguageArray;
}

void RQVexoLanguageSettingView::dictationLanguageSelect()
{
    showPicker(ui->dictationLanguageBtn, dictationList(),
               {{ui->dictationLanguageBtn, ui->TranslationOriginalLanguageBtn},
                QStringLiteral("dictationValue"),
                QStringLiteral("dictationString"),
                &RQLanguagePairRow::dictation});
}

void RQVexoLanguageSettingView::translationOriginalLanguageSelect()
{
    // Same target as the dictation button: either button writes the dictation keys and retitles
    // both.
    showPicker(ui->TranslationOriginalLanguageBtn, dictationList(),
               {{ui->dictationLanguageBtn, ui->TranslationOriginalLanguageBtn},
                QStringLiteral("dictationValue"),
                QStringLiteral("dictationString"),
                &RQLanguagePairRow::dictation});
}

void RQVexoLanguageSettingView::translationTargetLanguageSelect()
{
    // The translation-target and both word pickers list the foreign file.
    showPicker(ui->translationTargetLanguageBtn, m_otherLanguageArray,
               {{ui->translationTargetLanguageBtn},
                QStringLiteral("translationTargetValue"),
                QStringLiteral("translationTargetString"),
                &RQLanguagePairRow::translationTarget});
}

void RQVexoLanguageSettingView::worldTranslationOriginalLanguageBtnClick()
{
    showPicker(ui->worldTranslationOriginalLanguageBtn, m_otherLanguageArray,
               {{ui->worldTranslationOriginalLanguageBtn},
                QStringLiteral("k_wordOriginalTranslationValue"),
                QStringLiteral("wordOriginalTranslationString"),
                &RQLanguagePairRow::wordSource});
}

void RQVexoLanguageSettingView::worldTranslationTargetLanguageBtnClick()
{
    showPicker(ui->worldTranslationTargetLanguageBtn, m_otherLanguageArray,
               {{ui->worldTranslationTargetLanguageBtn},
                QStringLiteral("k_wordTargetTranslationValue"),
                QStringLiteral("wordTargetTranslationString"),
                &RQLanguagePairRow::wordTarget,
                true});
}

void RQVexoLanguageSettingView::showPicker(QPushButton* anchor, const QList<RQLanguageModel>& list,
                                           const PickerTarget& target)
{
    auto* picker = new RQSelectedLanguageViewController();
    picker->setListArray(list);
    picker->setFixedSize(180, 200);
    // It opens on the entry of the pair in effect: the same language, else the same name.
    const RQLanguagePair inEffect = shownRow().*target.inEffect;
    const auto rowOf = [&list](const auto& matches) {
        for (qsizetype row = 0; row < list.size(); ++row)
            if (matches(list.at(row)))
                return int(row);
        return -1;
    };
    // Empty ids and names never match, and -1 is passed when neither search finds a row.
    int current = rowOf([&](const RQLanguageModel& e) { return !e.id.isEmpty() && e.id == inEffect.value; });
    if (current < 0)
        current =
            rowOf([&](const RQLanguageModel& e) { return !e.name.isEmpty() && e.name == inEffect.display; });
    picker->setCurrentChoice(current);
    QPointer<RQVexoLanguageSettingView> self(this);
    // list and target are captured by copy, so the reported row maps to the entries the picker
    // showed; self guards against this page having gone.
    picker->setSelectedBlock([self, list, target](const QString& name, qint64 row) {
        if (!self)
            return;
        for (QPushButton* button : target.buttons)
            button->setText(name);
        // value() gives an empty entry for a row outside the list.
        const RQLanguageModel entry = list.value(row);
        qCInfo(lcLanguagePage).noquote()
            << QStringLiteral("<RQLanguageModel id=%1 name=%2>").arg(entry.id, entry.name);
        if (target.wordTarget)
            qCInfo(lcLanguagePage).noquote() << QStringLiteral("取词翻译----%1").arg(entry.id);
        saveString(entry.id, target.valueKey);
        saveString(entry.name, target.displayKey);
    });
    // m_target must be an RQPopoverPresenter; otherwise the picker is deleted and nothing opens.
    auto* presenter = dynamic_cast<RQPopoverPresenter*>(m_target.data());
    if (!presenter) {
        delete picker;
        return;
    }
    // The rectangle has this view's origin mapped into the anchor's coordinates and this view's
    // size.
    presenter->presentViewControllerAsPopover(picker, QRect(anchor->mapFrom(this, QPoint(0, 0)), size()),
                                              anchor, RQPopoverPresenter::kPreferredEdgeMaxY,
                                              RQPopoverPresenter::kBehaviorTransient);
}

// Swaps the dictation and translation-target pairs as shownRow gives them, writing each into the
// other's keys and retitling the three buttons directly.
void RQVexoLanguageSettingView::translationChangeToBtn()
{
    const RQLanguagePairRow row = shownRow();
    QString dv = row.dictation.value;
    QString ds = row.dictation.display;
    QString tv = row.translationTarget.value;
    QString ts = row.translationTarget.display;
    // With K_IpLocation set, a side whose value FoundationText::intValue reads as 0 is replaced
    // first: the dictation side by "0" with the simplified-Chinese name, the target side by
    // "zh_cn" with the Mandarin name. A zero-valued target therefore becomes the Mandarin
    // dictation pair.
    if (UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("K_IpLocation"))) {
        const QString language = RQChangeLanguage::userLanguage();
        if (FoundationText::intValue(dv) == 0) {
            ds = chineseSimplifiedName(language);
            dv = QStringLiteral("0");
            qCInfo(lcLanguagePage).noquote() << QStringLiteral("讯飞");
        }
        if (FoundationText::intValue(tv) == 0) {
            ts = mandarinName(language);
            tv = QStringLiteral("zh_cn");
        }
    }
    // The target pair goes under the dictation keys and the dictation pair under the target keys.
    saveString(tv, QStringLiteral("dictationValue"));
    saveString(ts, QStringLiteral("dictationString"));
    saveString(dv, QStringLiteral("translationTargetValue"));
    saveString(ds, QStringLiteral("translationTargetString"));
    // Titles are set from the swapped values directly, not through shownRow.
    ui->dictationLanguageBtn->setText(ts);
    ui->TranslationOriginalLanguageBtn->setText(ts);
    ui->translationTargetLanguageBtn->setText(ds);
}

void RQVexoLanguageSettingView::worldTranslationChangeToBtn()
{
    // Exchanges the two word pairs as shownRow gives them, with no substitution.
    const RQLanguagePairRow row = shownRow();
    const QString sv = row.wordSource.value;
    const QString sd = row.wordSource.display;
    const QString tv = row.wordTarget.value;
    const QString td = row.wordTarget.display;
    saveString(tv, QStringLiteral("k_wordOriginalTranslationValue"));
    saveString(td, QStringLiteral("wordOriginalTranslationString"));
    saveString(sv, QStringLiteral("k_wordTargetTranslationValue"));
    saveString(sd, QStringLiteral("wordTargetTranslationString"));
    ui->worldTranslationOriginalLanguageBtn->setText(td);
    ui->worldTranslationTargetLanguageBtn->setText(sd);
}
