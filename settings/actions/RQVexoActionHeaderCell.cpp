/*
 * Builds the caption row shown above the actions in the list. The constructor sets up the
 * generated form, lets the band paint its styled background and draws once. The list calls
 * drawCell again on every table reload, so the captions follow the current interface language. The
 * accessors hand out the form's widgets.
 */
#include "settings/actions/RQVexoActionHeaderCell.h"

#include "ui_RQVexoActionHeaderCell.h"

#include "services/support/RQChangeLanguage.h"

RQVexoActionHeaderCell::RQVexoActionHeaderCell(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RQVexoActionHeaderCell>())
{
    ui->setupUi(this);
    // Without WA_StyledBackground a plain QWidget ignores the background-color of its style sheet,
    // so the rounded band would not paint.
    ui->headerBg->setAttribute(Qt::WA_StyledBackground);
    drawCell();
}

RQVexoActionHeaderCell::~RQVexoActionHeaderCell() = default;

void RQVexoActionHeaderCell::drawCell()
{
    // The ID selector keeps the band's look from cascading to the caption labels inside it.
    ui->headerBg->setStyleSheet(
        QStringLiteral("#headerBg { background-color: rgba(255, 255, 255, 36); border-radius: 14px; }"));
    ui->nameTF->setText(
        RQChangeLanguage::localizedString(QStringLiteral("foundation_app_actionSetting_actionName")));
    ui->typeTF->setText(
        RQChangeLanguage::localizedString(QStringLiteral("foundation_app_actionSetting_actionListType")));
    ui->detailTF->setText(
        RQChangeLanguage::localizedString(QStringLiteral("foundation_app_actionSetting_actionListName")));
}

QWidget* RQVexoActionHeaderCell::headerBg() const
{
    return ui->headerBg;
}

QLabel* RQVexoActionHeaderCell::nameTF() const
{
    return ui->nameTF;
}

QLabel* RQVexoActionHeaderCell::typeTF() const
{
    return ui->typeTF;
}

QLabel* RQVexoActionHeaderCell::detailTF() const
{
    return ui->detailTF;
}
