#include "ui/controls/RQAssistantLeftView.h"

#include <QPainter>

RQAssistantLeftView::RQAssistantLeftView(QWidget* parent) : QWidget(parent) {}

QPainterPath RQAssistantLeftView::bubblePath(const QSizeF& size)
{
    const double w = size.width(), h = size.height();
    // Given bottom-up; y is flipped into the view's coordinates.
    const QPointF points[] = {{5, 0}, {5, h / 2 - 3}, {0, h / 2}, {5, h / 2 + 3},
                              {5, h}, {w, h},         {w, 0},     {5, 0}};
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

void RQAssistantLeftView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgbF(float(0.16470588235294117), 0.6f, 1.0f), 1.0));
    painter.setBrush(Qt::NoBrush);
    // Half a point in, so the one-point line lies inside the frame.
    painter.drawPath(bubblePath(QSizeF(size()) - QSizeF(1, 1)).translated(0.5, 0.5));
}
