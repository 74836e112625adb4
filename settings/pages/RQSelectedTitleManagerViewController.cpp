/*
 * The text picker greys one row. configureCell paints row lastRow light grey and the others white,
 * and cellMove restyles every existing cell whenever greyRowForScroll moves that row.
 */
#include "settings/pages/RQSelectedTitleManagerViewController.h"

#include "ui_RQSelectedTitleManagerViewController.h"

#include "settings/pages/RQSelectedLanguageCell.h"
#include "ui/controls/RQColor.h"

RQSelectedTitleManagerViewController::RQSelectedTitleManagerViewController(QWidget* parent)
    : RQListPickerViewController(parent), ui(std::make_unique<Ui::RQSelectedTitleManagerViewController>())
{
    ui->setupUi(this);
    initialize(ui->listTableView);
    viewDidLoad();
}

RQSelectedTitleManagerViewController::~RQSelectedTitleManagerViewController() = default;

void RQSelectedTitleManagerViewController::setListArray(const QStringList& list)
{
    m_listArray = list;
    reloadData();
}

void RQSelectedTitleManagerViewController::configureCell(RQSelectedLanguageCell* cell, int row) const
{
    cell->setBackgroundColor(row == lastRow() ? RQColor::lightGrayColor() : QColor(Qt::white));
}

void RQSelectedTitleManagerViewController::cellMove(double y)
{
    // Nothing happens while the row stays. For example, with 5 rows y = 40 greys row 2, and no
    // offset can grey row 4.
    if (const std::optional<qint64> row = greyRowForScroll(y, rowCount(), lastRow())) {
        setLastRow(*row);
        for (int r = 0; r < rowCount(); ++r) {
            if (RQSelectedLanguageCell* cell = cellAt(r))
                configureCell(cell, r);
        }
    }
}
