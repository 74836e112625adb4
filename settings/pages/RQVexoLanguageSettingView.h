#pragma once

#include "settings/RQLanguagePairDefaults.h"
#include "settings/pages/RQLanguageModel.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>

namespace Ui {
class RQVexoLanguageSettingView;
}

class QAbstractButton;
class QLabel;
class QPushButton;
class RQMainCustomButton;
class RQSelectedLanguageViewController;

// The language page of the main window: the dictation language (also the source of
// voice translation), the voice-translation target, both word-translation languages,
// the two swaps, and the punctuation and word-translation switches. Every choice is
// stored in the user defaults at once. The lists come from the two language files of
// the interface language; the pickers are presented by the page's target.
class RQVexoLanguageSettingView : public QWidget
{
    Q_OBJECT
public:
    explicit RQVexoLanguageSettingView(QWidget* parent = nullptr);
    ~RQVexoLanguageSettingView() override;

    // The presenter of the pickers (an RQPopoverPresenter), held weakly.
    QObject* target() const { return m_target.data(); }
    void setTarget(QObject* target) { m_target = target; }

    // Rebuilds the page from the language files and the user defaults.
    void reloadData();
    // Retitles the five language buttons from the stored displays.
    void reloadDefault();

    static void saveString(const QString& text, const QString& key);
    static QVariant getWithKey(const QString& key);

    // The two language files of an interface language ("Chinese", "Chinese_foreign").
    static QStringList languageFilesFor(const QString& interfaceLanguage);
    // The entries of a language file of the resources; empty when it is missing or not
    // of the record form, with the decoding error in `error`.
    static QList<RQLanguageModel> readLanguageFile(const QString& name, QString* error = nullptr);
    // The names the voice-translation swap gives Chinese in an interface language.
    static QString chineseSimplifiedName(const QString& interfaceLanguage);
    static QString mandarinName(const QString& interfaceLanguage);
    // The four pairs in effect, as the page shows them and its swaps carry them. A value
    // that its lists (in any interface language) or the language-pair rules offer for the
    // pair is what the runs use: it shows with its stored display where that is one of its
    // names there, else with the name the interface language's lists give it. A pair
    // whose value is none of those ("42", bytes that are not text), or that has no value
    // and a display that is none of theirs, counts as absent: the country rule's pair
    // stands for it. A pair with neither stays empty (the page shows its fixed texts).
    static RQLanguagePairRow shownRow();

    QList<RQLanguageModel> languageArray() const { return m_languageArray; }
    QList<RQLanguageModel> otherLanguageArray() const { return m_otherLanguageArray; }

    QPushButton* dictationLanguageBtn() const;
    QPushButton* translationOriginalLanguageBtn() const;
    QPushButton* translationTargetLanguageBtn() const;
    QPushButton* worldTranslationOriginalLanguageBtn() const;
    QPushButton* worldTranslationTargetLanguageBtn() const;
    QPushButton* translationChangeToButton() const;
    QPushButton* worldTranslationChangeToButton() const;
    RQMainCustomButton* dictationSymbolBtn() const;
    RQMainCustomButton* worldTranslationSwitchBtn() const;
    QLabel* dictationSymbolTF() const;
    QLabel* worldTranslationStateTF() const;

public Q_SLOTS:
    void dictationSymbolBtnClick();
    void worldTranslationSwitchBtnClick();
    void dictationLanguageSelect();
    void translationOriginalLanguageSelect();
    void translationTargetLanguageSelect();
    void worldTranslationOriginalLanguageBtnClick();
    void worldTranslationTargetLanguageBtnClick();
    void translationChangeToBtn();
    void worldTranslationChangeToBtn();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct PickerTarget;
    void initialize();
    void applyTitles(bool fullRebuild);
    void applySwitches();
    void showPicker(QPushButton* anchor, const QList<RQLanguageModel>& list, const PickerTarget& target);
    QList<RQLanguageModel> dictationList() const;

    std::unique_ptr<Ui::RQVexoLanguageSettingView> ui;
    QPointer<QObject> m_target;
    QList<RQLanguageModel> m_languageArray;
    QList<RQLanguageModel> m_otherLanguageArray;
};
