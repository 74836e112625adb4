/*
 * Shapes the answer bubble as a box from x=5 to the right edge, with a tail at mid-height whose
 * tip touches x=0, stroked but not filled.
 */
#include "ui/controls/RQAssistantLeftView.h"

RQAssistantLeftView::RQAssistantLeftView(QWidget* parent) : RQAssistantBubbleView(parent) {}

QPainterPath RQAssistantLeftView::bubblePath(const QSizeF& size)
{
    const double w = size.width(), h = size.height();
    // Given bottom-up; y is flipped into the view's coordinates.
    return flippedOutline(
        {{5, 0}, {5, h / 2 - 3}, {0, h / 2}, {5, h / 2 + 3}, {5, h}, {w, h}, {w, 0}, {5, 0}}, h);
}

void RQAssistantLeftView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // The outline is one point smaller than the view, so after the half-point shift the line stays
    // inside; a 100×40 view gives a 99×39 outline with the tip at (0, 19.5), drawn at (0.5, 20).
    paintBubble(bubblePath(QSizeF(size()) - QSizeF(1, 1)), false);
}
