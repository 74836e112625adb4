/*
 * Shapes the request bubble as the mirror of the answer bubble: a box from x=0 to five points
 * short of the right edge, with a tail at mid-height tipped at the right edge, filled blue.
 */
#include "ui/controls/RQAssistantRightView.h"

RQAssistantRightView::RQAssistantRightView(QWidget* parent) : RQAssistantBubbleView(parent) {}

QPainterPath RQAssistantRightView::bubblePath(const QSizeF& size)
{
    const double w = size.width(), h = size.height();
    // Given bottom-up; y is flipped into the view's coordinates.
    return flippedOutline(
        {{0, 0}, {0, h}, {w - 5, h}, {w - 5, h / 2 + 3}, {w, h / 2}, {w - 5, h / 2 - 3}, {w - 5, 0}, {0, 0}},
        h);
}

void RQAssistantRightView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    paintBubble(bubblePath(QSizeF(size()) - QSizeF(1, 1)), true);
}
