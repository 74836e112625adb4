/*
 * Hosts one cell widget edge to edge and paints a blue selection fill behind it, only while both
 * showsSelection and the selected state are set.
 */
#include "ui/windows/RQFoundationTableRowView.h"

#include <QHBoxLayout>
#include <QPainter>

RQFoundationTableRowView::RQFoundationTableRowView(QWidget* cell, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (cell)
        layout->addWidget(cell);
}

void RQFoundationTableRowView::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void RQFoundationTableRowView::paintEvent(QPaintEvent*)
{
    // Otherwise nothing is painted here, so whatever lies behind the row shows through.
    if (!m_showsSelection || !m_selected)
        return;
    QPainter painter(this);
    const QColor blue = QColor::fromRgbF(0, 117 / 255.f, 227 / 255.f);
    painter.setPen(blue);
    painter.setBrush(blue);
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}
