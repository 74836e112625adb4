/*
 * Paints a light grey rounded layer and, clipped to it, a horizontal gradient sized to the whole
 * window. The constructor marks the view for RQPointerMonitor, and only the first show logs a
 * debug line.
 */
#include "ui/controls/RQVexoAlterBgView.h"

#include "ui/controls/RQColor.h"

#include <QLinearGradient>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>

Q_LOGGING_CATEGORY(lcAlterBg, "vexo.windows")

RQVexoAlterBgView::RQVexoAlterBgView(QWidget* parent) : QWidget(parent)
{
    setProperty("vexoTracksPointer", true);
}

void RQVexoAlterBgView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath layer;
    layer.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(layer, RQColor::lightGrayColor());
    // The clip to the radius-8 layer trims the gradient wherever the window's size, measured from
    // this view's origin, reaches past the view's own edges.
    painter.setClipPath(layer);
    // The gradient covers the window's content size from the view's origin; the start
    // colour lies at the right edge.
    const QSize content = window()->size();
    const QRectF area(0, 0, content.width(), content.height());
    QLinearGradient gradient(area.topRight(), area.topLeft());
    gradient.setColorAt(0, RQColor::colorWithRGB(0x52A6FE));
    gradient.setColorAt(1, RQColor::colorWithRGB(0x56C1C1));
    QPainterPath fill;
    fill.addRoundedRect(area, 2, 2);
    painter.fillPath(fill, gradient);
}

void RQVexoAlterBgView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_placed) {
        m_placed = true;
        qCDebug(lcAlterBg) << "-------RQVexoAlterBgView----------";
    }
}
