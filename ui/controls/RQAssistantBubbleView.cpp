/*
 * Shared drawing for the speech-bubble views: a subclass lists its outline's corners bottom-up,
 * flippedOutline turns them into a closed y-down path, and paintBubble strokes that path in one
 * blue and fills it on request.
 */
#include "ui/controls/RQAssistantBubbleView.h"

#include <QPainter>

RQAssistantBubbleView::RQAssistantBubbleView(QWidget* parent) : QWidget(parent) {}

QPainterPath RQAssistantBubbleView::flippedOutline(std::initializer_list<QPointF> points, double height)
{
    QPainterPath path;
    for (const QPointF& p : points) {
        const QPointF flipped(p.x(), height - p.y());
        // The first point starts the path and each later point adds a straight edge; closeSubpath
        // then joins the last point back to the first.
        if (path.elementCount() == 0)
            path.moveTo(flipped);
        else
            path.lineTo(flipped);
    }
    path.closeSubpath();
    return path;
}

void RQAssistantBubbleView::paintBubble(const QPainterPath& outline, bool filled)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor blue = QColor::fromRgbF(float(0.16470588235294117), 0.6f, 1.0f);
    painter.setPen(QPen(blue, 1.0));
    if (filled)
        painter.setBrush(blue);
    else
        painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline.translated(0.5, 0.5));
}
