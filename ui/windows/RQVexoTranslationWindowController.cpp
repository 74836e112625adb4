/*
 * Shows a voice translation in a timed floating window. windowDidLoad installs the pointer
 * monitors, limits both text fields to four lines, styles the language button and wires the copy
 * buttons. setDataWithVoiceText fills the fields and starts the close timer once a translation is
 * present. setDataWithVoiceTextAndCause lifts the limits so that a longer cause fits in place of
 * the translation.
 */
#include "ui/windows/RQVexoTranslationWindowController.h"

#include "ui_RQVexoTranslationWindowController.h"

#include "services/support/RQChangeLanguage.h"
#include "ui/controls/RQFont.h"
#include "ui/controls/RQGeneralPasteboard.h"

RQVexoTranslationWindowController::RQVexoTranslationWindowController(QWidget* parent)
    : RQVexoTimedWindowController(parent), ui(std::make_unique<Ui::RQVexoTranslationWindowController>())
{
    ui->setupUi(this);
    windowDidLoad();
}

RQVexoTranslationWindowController::~RQVexoTranslationWindowController() = default;

void RQVexoTranslationWindowController::windowDidLoad()
{
    // Monitors go in first, so pointer pause and resume work from the moment the window exists.
    installPointerMonitors();
    // Only setDataWithVoiceTextAndCause changes the translation field's limit; the recognised text
    // always stays within four lines.
    ui->originTextTF->setMaximumNumberOfLines(4);
    ui->translationTextTF->setMaximumNumberOfLines(4);
    ui->translationTitleTF->setText(
        RQChangeLanguage::localizedString(QStringLiteral("recording_translation_TitleString")));

    // The button's look beyond the shared set-up, as its layout gives it.
    RQCustomButton* language = ui->languageSettingBtn;
    language->setFont(RQFont::systemFontOfSize(13));
    language->setTitleNormalColor(Qt::white);
    language->setTitleHighlightColor(Qt::white);
    language->setBackgroundHighlightColor(QColor(0xE0, 0x7F, 0x4B));
    language->setMomentary(true);
    language->awakeFromNib();
    setupLanguageSettingButton(language);
    // Set last, so the first colours show at once.
    language->setOnAnimateDuration(0.1);
    language->setOffAnimateDuration(0.2);
    connect(language, &RQCustomButton::clicked, this,
            &RQVexoTranslationWindowController::languageSettingBtnClick);

    // The copy buttons are wired by slot name, so these strings must match the slots declared in
    // the header; renaming a slot means changing them too.
    setupCopyButton(ui->originCopyBtn, this, "originCopyBtnClick");
    setupCopyButton(ui->translationCopyBtn, this, "translationCopyBtnClick");
}

void RQVexoTranslationWindowController::setDataWithVoiceText(const QString& voiceText,
                                                             const QString& resultText)
{
    // A null and an empty string both become a null QString, so the field shows nothing either
    // way.
    ui->originTextTF->setText(voiceText.isEmpty() ? QString() : voiceText);
    ui->translationTextTF->setText(resultText.isEmpty() ? QString() : resultText);
    // The test reads the field back rather than resultText; an empty translation starts no timer
    // here, though a pointer leaving a tracking view still starts one through mouseExited.
    if (!ui->translationTextTF->text().isEmpty())
        closeWindowWithTimer();
}

void RQVexoTranslationWindowController::setDataWithVoiceTextAndCause(const QString& voiceText,
                                                                     const QString& cause)
{
    // The line and height limits are lifted before the text is set, so that adjustSize below
    // measures the whole cause.
    ui->translationTextTF->setMaximumNumberOfLines(0);
    ui->translationTextTF->setMaximumHeight(QWIDGETSIZE_MAX);
    setMaximumHeight(QWIDGETSIZE_MAX);
    // Visibility and origin are read before the new text changes the size. For example, a visible
    // window at origin (40, 700) that grows is put back at (40, 700) after adjustSize.
    const bool placed = isVisible();
    const QPoint origin = frameOrigin();
    // The cause goes in as the result text, so a non-empty cause also starts the close timer, as a
    // translation would.
    setDataWithVoiceText(voiceText, cause);
    adjustSize();
    if (placed)
        setFrameOrigin(origin);
}

void RQVexoTranslationWindowController::languageSettingBtnClick()
{
    languageSettingClicked(this);
}

void RQVexoTranslationWindowController::originCopyBtnClick(QObject*)
{
    QLabel* field = ui->originTextTF;
    // The lambda captures the label, not its current text, so the copy takes whatever the field
    // shows when copyQueued calls it.
    RQGeneralPasteboard::copyQueued(this, [field]() { return field->text(); });
}

void RQVexoTranslationWindowController::translationCopyBtnClick(QObject*)
{
    QLabel* field = ui->translationTextTF;
    RQGeneralPasteboard::copyQueued(this, [field]() { return field->text(); });
}

QLabel* RQVexoTranslationWindowController::translationTitleTF() const
{
    return ui->translationTitleTF;
}

RQLineLimitedTextField* RQVexoTranslationWindowController::originTextTF() const
{
    return ui->originTextTF;
}

RQCustomButton* RQVexoTranslationWindowController::languageSettingBtn() const
{
    return ui->languageSettingBtn;
}

RQLineLimitedTextField* RQVexoTranslationWindowController::translationTextTF() const
{
    return ui->translationTextTF;
}

RQVexoCustomButton* RQVexoTranslationWindowController::originCopyBtn() const
{
    return ui->originCopyBtn;
}

RQVexoCustomButton* RQVexoTranslationWindowController::translationCopyBtn() const
{
    return ui->translationCopyBtn;
}
