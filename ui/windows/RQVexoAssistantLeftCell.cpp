/*
 * Builds the answer row from its generated form, giving its text field the controller's row font
 * and fixed text width, so the text wraps exactly as heightOfRow measured it.
 */
#include "ui/windows/RQVexoAssistantLeftCell.h"

#include "ui_RQVexoAssistantLeftCell.h"

#include "ui/windows/RQVexoAssistantWindowController.h"

RQVexoAssistantLeftCell::RQVexoAssistantLeftCell(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RQVexoAssistantLeftCell>())
{
    ui->setupUi(this);
    // Shown in the font the rows are measured with.
    ui->resultTF->setFont(RQVexoAssistantWindowController::rowFont());
    ui->resultTF->setFixedWidth(RQVexoAssistantWindowController::kTextWidth);
    // A limit this high lets the row height alone bound the answer.
    ui->resultTF->setMaximumNumberOfLines(10000);
}

RQVexoAssistantLeftCell::~RQVexoAssistantLeftCell() = default;

RQTextField* RQVexoAssistantLeftCell::resultTF() const
{
    return ui->resultTF;
}
