#include "ui/controls/RQUploadVersionClickView.h"

#include <QMouseEvent>
#include <QPainter>

RQUploadVersionClickView::RQUploadVersionClickView(QWidget* parent) : QWidget(parent) {}

void RQUploadVersionClickView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(rect(), QColor(84, 151, 243));
}

void RQUploadVersionClickView::mousePressEvent(QMouseEvent* event)
{
    if (!mouseDownInsideBlock) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A grab can bring presses from outside the area; those do nothing.
    if (rect().contains(event->position().toPoint())) {
        const auto callback = mouseDownInsideBlock; // the callback may replace itself
        callback(event);
    }
    event->accept();
}
