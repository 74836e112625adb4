/*
 * Builds the single-text assistant window from its generated form, then installs the inherited
 * pointer monitors, caps the result field at four lines and sets the localized title. Each
 * setDataWithVoiceText call replaces the shown text and then calls the inherited
 * closeWindowWithTimer.
 */
#include "ui/windows/RQVexoAssistantSingleWindowController.h"

#include "ui_RQVexoAssistantSingleWindowController.h"

#include "services/support/RQChangeLanguage.h"

RQVexoAssistantSingleWindowController::RQVexoAssistantSingleWindowController(QWidget* parent)
    : RQVexoTimedWindowController(parent), ui(std::make_unique<Ui::RQVexoAssistantSingleWindowController>())
{
    ui->setupUi(this);
    windowDidLoad();
}

RQVexoAssistantSingleWindowController::~RQVexoAssistantSingleWindowController() = default;

void RQVexoAssistantSingleWindowController::windowDidLoad()
{
    installPointerMonitors();
    // Longer voice texts are cut to four lines here, unlike the conversation window's rows.
    ui->assistantResultTF->setMaximumNumberOfLines(4);
    ui->singleTitleTF->setText(
        RQChangeLanguage::localizedString(QStringLiteral("recording_assistant_TitleString")));
}

void RQVexoAssistantSingleWindowController::setDataWithVoiceText(const QString& voiceText, const QString&)
{
    ui->assistantResultTF->setText(voiceText.isEmpty() ? QString() : voiceText);
    closeWindowWithTimer();
}

QLabel* RQVexoAssistantSingleWindowController::singleTitleTF() const
{
    return ui->singleTitleTF;
}

RQLineLimitedTextField* RQVexoAssistantSingleWindowController::assistantResultTF() const
{
    return ui->assistantResultTF;
}
