/*
 * Wraps a cell in a horizontal layout without margins and paints the row's own background behind
 * it: light grey while selected, white otherwise. setIsSel repaints at once, and a null cell
 * leaves the row empty.
 */
#include "settings/pages/RQVexoTableRowView.h"

#include "ui/controls/RQColor.h"

#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>

RQVexoTableRowView::RQVexoTableRowView(QWidget* cell, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (cell)
        layout->addWidget(cell);
}

void RQVexoTableRowView::setIsSel(bool isSel)
{
    m_isSel = isSel;
    update();
}

QColor RQVexoTableRowView::backgroundColor() const
{
    return m_isSel ? RQColor::lightGrayColor() : QColor(Qt::white);
}

void RQVexoTableRowView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), backgroundColor());
}
