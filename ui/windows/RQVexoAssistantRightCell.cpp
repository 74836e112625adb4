/*
 * Builds the request row from its generated form, giving its voice field the controller's row font
 * and fixed text width, so the text wraps exactly as heightOfRow measured it.
 */
#include "ui/windows/RQVexoAssistantRightCell.h"

#include "ui_RQVexoAssistantRightCell.h"

#include "ui/windows/RQVexoAssistantWindowController.h"

RQVexoAssistantRightCell::RQVexoAssistantRightCell(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RQVexoAssistantRightCell>())
{
    ui->setupUi(this);
    // Shown in the font the rows are measured with.
    ui->voiceTF->setFont(RQVexoAssistantWindowController::rowFont());
    ui->voiceTF->setFixedWidth(RQVexoAssistantWindowController::kTextWidth);
    // A limit this high lets the row height alone bound the request.
    ui->voiceTF->setMaximumNumberOfLines(10000);
}

RQVexoAssistantRightCell::~RQVexoAssistantRightCell() = default;

RQVoiceTextField* RQVexoAssistantRightCell::voiceTF() const
{
    return ui->voiceTF;
}
