/*
 * Paints a white rounded rectangle of radius 8 over the whole view, marks the view for
 * RQPointerMonitor in the constructor and logs a debug line on its first show only.
 */
#include "ui/controls/RQVexoAlterWhiteBgView.h"

#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>

Q_LOGGING_CATEGORY(lcAlterWhiteBg, "vexo.windows")

RQVexoAlterWhiteBgView::RQVexoAlterWhiteBgView(QWidget* parent) : QWidget(parent)
{
    setProperty("vexoTracksPointer", true);
}

void RQVexoAlterWhiteBgView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath layer;
    layer.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(layer, Qt::white);
}

void RQVexoAlterWhiteBgView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_placed) {
        m_placed = true;
        qCDebug(lcAlterWhiteBg) << "--------RQVexoAlterWhiteBgView---------";
    }
}
