#include "ui/controls/RQAssistantRightView.h"

#include <QPainter>

RQAssistantRightView::RQAssistantRightView(QWidget* parent) : QWidget(parent) {}

QPainterPath RQAssistantRightView::bubblePath(const QSizeF& size)
{
    const double w = size.width(), h = size.height();
    // Given bottom-up; y is flipped into the view's coordinates.
    const QPointF points[] = {
        {0, 0}, {0, h}, {w - 5, h}, {w - 5, h / 2 + 3}, {w, h / 2}, {w - 5, h / 2 - 3}, {w - 5, 0}, {0, 0}};
    QPainterPath path;
    for (const QPointF& p : points) {
        const QPointF flipped(p.x(), h - p.y());
        if (path.elementCount() == 0)
            path.moveTo(flipped);
        else
            path.lineTo(flipped);
    }
    path.closeSubpath();
    return path;
}

void RQAssistantRightView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor blue = QColor::fromRgbF(float(0.16470588235294117), 0.6f, 1.0f);
    painter.setPen(QPen(blue, 1.0));
    painter.setBrush(blue);
    painter.drawPath(bubblePath(QSizeF(size()) - QSizeF(1, 1)).translated(0.5, 0.5));
}
