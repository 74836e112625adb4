/*
 * Builds a list row from its designer form and exposes its name label and choice button, so the
 * other-settings page can title the row and connect the button to its picker. The row gets the
 * same faint band and bottom border as the other rows.
 */
#include "settings/pages/RQVexoOtherSettingSelectedListCell.h"

#include "ui_RQVexoOtherSettingSelectedListCell.h"

RQVexoOtherSettingSelectedListCell::RQVexoOtherSettingSelectedListCell(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RQVexoOtherSettingSelectedListCell>())
{
    ui->setupUi(this);
    // Every row lies on a faint white band.
    setAttribute(Qt::WA_StyledBackground);
    // Appended, so the style rules the form set stay in force.
    setStyleSheet(styleSheet() +
                  QStringLiteral(" #RQVexoOtherSettingSelectedListCell { background-color: rgba(255, 255, "
                                 "255, 26); border-bottom: 1px solid rgba(255, 255, 255, 46); }"));
}

RQVexoOtherSettingSelectedListCell::~RQVexoOtherSettingSelectedListCell() = default;

QLabel* RQVexoOtherSettingSelectedListCell::settingNameTF() const
{
    return ui->settingNameTF;
}

QPushButton* RQVexoOtherSettingSelectedListCell::settingSelectedBtn() const
{
    return ui->settingSelectedBtn;
}
