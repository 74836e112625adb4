/*
 * Builds a read-only row from its designer form, with the same faint band and bottom border as the
 * other rows. It exposes its title and detail labels for the other-settings page to fill.
 */
#include "settings/pages/RQVexoOtherSettingShowCell.h"

#include "ui_RQVexoOtherSettingShowCell.h"

RQVexoOtherSettingShowCell::RQVexoOtherSettingShowCell(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RQVexoOtherSettingShowCell>())
{
    ui->setupUi(this);
    // Every row lies on a faint white band.
    setAttribute(Qt::WA_StyledBackground);
    // Appended, so the form's own style rules stay in force.
    setStyleSheet(styleSheet() +
                  QStringLiteral(" #RQVexoOtherSettingShowCell { background-color: rgba(255, 255, 255, 26); "
                                 "border-bottom: 1px solid rgba(255, 255, 255, 46); }"));
}

RQVexoOtherSettingShowCell::~RQVexoOtherSettingShowCell() = default;

QLabel* RQVexoOtherSettingShowCell::showTitleNameStr() const
{
    return ui->showTitleNameStr;
}

QLabel* RQVexoOtherSettingShowCell::showDetailStr() const
{
    return ui->showDetailStr;
}
