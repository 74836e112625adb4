/*
 * One clickable row of the language picker, built from its form. It shows a pointing-hand cursor
 * and hands out its name label and background view.
 */
#include "settings/pages/RQLanguageSettingCell.h"

#include "ui_RQLanguageSettingCell.h"

RQLanguageSettingCell::RQLanguageSettingCell(QWidget* parent)
    : RQClickableRow(parent), ui(std::make_unique<Ui::RQLanguageSettingCell>())
{
    ui->setupUi(this);
    setCursor(Qt::PointingHandCursor);
}

RQLanguageSettingCell::~RQLanguageSettingCell() = default;

QLabel* RQLanguageSettingCell::nameTF() const
{
    return ui->nameTF;
}

QWidget* RQLanguageSettingCell::bgView() const
{
    return ui->bgView;
}
