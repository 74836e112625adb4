/*
 * Builds a switch row from its designer form and exposes its title, detail, on and off captions
 * and switch button, which the other-settings page fills and restyles on each rebuild. The band
 * rule is appended to the form's own stylesheet rather than replacing it.
 */
#include "settings/pages/RQVexoOtherSettingCell.h"

#include "ui_RQVexoOtherSettingCell.h"

RQVexoOtherSettingCell::RQVexoOtherSettingCell(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RQVexoOtherSettingCell>())
{
    ui->setupUi(this);
    // Every row lies on a faint white band.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(styleSheet() +
                  QStringLiteral(" #RQVexoOtherSettingCell { background-color: rgba(255, 255, 255, 26); "
                                 "border-bottom: 1px solid rgba(255, 255, 255, 46); }"));
}

RQVexoOtherSettingCell::~RQVexoOtherSettingCell() = default;

QLabel* RQVexoOtherSettingCell::nameTF() const
{
    return ui->nameTF;
}

RQMainCustomButton* RQVexoOtherSettingCell::switchBtn() const
{
    return ui->switchBtn;
}

QLabel* RQVexoOtherSettingCell::offTF() const
{
    return ui->offTF;
}

QLabel* RQVexoOtherSettingCell::onTF() const
{
    return ui->onTF;
}

QLabel* RQVexoOtherSettingCell::deteilTF() const
{
    return ui->deteilTF;
}
