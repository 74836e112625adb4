/*
 * A row widget that, while selected, paints a filled box one pixel inside its own bounds, unless
 * its highlight style is kSelectionHighlightStyleNone. Each setter schedules a repaint, so a
 * change shows on the next paint.
 */
#include "ui/controls/RQCustomTableRowView.h"

#include <QPainter>

RQCustomTableRowView::RQCustomTableRowView(QWidget* parent) : QWidget(parent) {}

void RQCustomTableRowView::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void RQCustomTableRowView::setSelectionHighlightStyle(int style)
{
    m_selectionHighlightStyle = style;
    update();
}

void RQCustomTableRowView::drawSelectionInRect(QPainter& painter, const QRectF&) const
{
    // Every style other than kSelectionHighlightStyleNone draws the same box.
    if (m_selectionHighlightStyle == kSelectionHighlightStyleNone)
        return;
    const QColor blue = QColor::fromRgbF(0.0f, float(117 / 255.0), float(227 / 255.0), 1.0f);
    // The passed rect is not used; the box is the widget's rect inset by 1, so a 100×30 row gives
    // a 98×28 box at (1,1).
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(blue, 1));
    painter.setBrush(blue);
    painter.drawRect(box);
}

void RQCustomTableRowView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (m_selected) {
        QPainter painter(this);
        drawSelectionInRect(painter, QRectF(rect()));
    }
}
