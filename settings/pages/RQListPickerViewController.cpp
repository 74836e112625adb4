/*
 * Holds the mechanics both pickers share. A subclass calls initialize with its table and then
 * viewDidLoad. reloadData then builds one RQSelectedLanguageCell per row from rowCount and
 * rowText, lets configureCell style it and routes its click to tableViewShouldSelectRow. The
 * keyboard list attached in initialize sends Return and Space there as well, and setCurrentChoice
 * moves its current row. Scroll offsets go to cellMove, which is empty here and which a subclass
 * may override using greyRowForScroll.
 */
#include "settings/pages/RQListPickerViewController.h"

#include "settings/pages/RQSelectedLanguageCell.h"
#include "ui/controls/RQKeyboardList.h"

#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTableWidget>

RQListPickerViewController::RQListPickerViewController(QWidget* parent) : QWidget(parent) {}

void RQListPickerViewController::initialize(QTableWidget* table)
{
    // The table and the keyboard list kept here serve viewDidLoad, reloadData, cellAt and
    // setCurrentChoice later.
    m_table = table;
    // The arrows move the current row, Return or Space choose it.
    m_keyboardList = RQKeyboardList::attach(m_table, [this](int row) { tableViewShouldSelectRow(row); });
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Per-pixel scrolling makes the scroll bar value a pixel offset, which greyRowForScroll
    // divides by the 32-pixel row height.
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_table->horizontalHeader()->setStretchLastSection(true);
}

void RQListPickerViewController::viewDidLoad()
{
    // m_table must already be set by initialize.
    m_lastRow = 0;
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { cellMove(value); });
}

QAbstractScrollArea* RQListPickerViewController::scrollView() const
{
    return m_table;
}

RQSelectedLanguageCell* RQListPickerViewController::cellAt(int row) const
{
    return qobject_cast<RQSelectedLanguageCell*>(m_table->cellWidget(row, 0));
}

void RQListPickerViewController::reloadData()
{
    const int count = rowCount();
    // Each reload replaces every cell widget, and the table deletes a replaced cell widget.
    m_table->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        auto* cell = new RQSelectedLanguageCell();
        cell->name()->setText(rowText(row));
        configureCell(cell, row);
        connect(cell, &RQSelectedLanguageCell::clicked, this, [this, row] { tableViewShouldSelectRow(row); });
        m_table->setCellWidget(row, 0, cell);
        m_table->setRowHeight(row, kRowHeight);
    }
}

void RQListPickerViewController::setCurrentChoice(int row)
{
    m_keyboardList->setCurrentRow(row);
}

void RQListPickerViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Laid out now: the row of the choice in effect can be scrolled into view.
    if (m_table->currentIndex().isValid())
        m_table->scrollTo(m_table->currentIndex());
}

void RQListPickerViewController::configureCell(RQSelectedLanguageCell*, int) const {}

void RQListPickerViewController::cellMove(double) {}

bool RQListPickerViewController::tableViewShouldSelectRow(int row)
{
    // One choice per picker, even when a second click arrives before it has closed.
    if (m_chosen || row < 0 || row >= rowCount())
        return false;
    m_chosen = true;
    if (m_selectedBlock) {
        // The callback may destroy the picker, for example by closing its popover; then close is
        // not reached.
        QPointer<RQListPickerViewController> self(this);
        m_selectedBlock(rowText(row), row);
        if (!self)
            return true;
    }
    close();
    return true;
}

void RQListPickerViewController::close()
{
    if (QWidget* w = window())
        w->close();
}

std::optional<qint64> RQListPickerViewController::greyRowForScroll(double y, qint64 count, qint64 lastRow)
{
    // y is scaled by 0.03125, which is one row of 32. For example, y = 0 gives row 0, and y = 40
    // gives (40 + 32) × 0.03125 = 2.25, so row 2. With count 5, only rows 0 to 3 pass.
    const qint64 row = qint64((y == 0 ? 0 : y + kRowHeight) * 0.03125);
    if (row != lastRow || row == 0) {
        if (quint64(count - 1) > quint64(row))
            return row;
    }
    return std::nullopt;
}
