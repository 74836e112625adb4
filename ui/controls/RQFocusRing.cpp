#include "ui/controls/RQFocusRing.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariant>

#include <algorithm>

namespace {

// Bright enough on the background images, with a dark edge for the white panels.
const QColor kRingColor(0x2A, 0x99, 0xFF);
const QColor kEdgeColor(0x10, 0x3A, 0x66);
constexpr int kRingWidth = 3;

} // namespace

RQFocusRing::RQFocusRing(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void RQFocusRing::markWidget(QWidget* widget)
{
    if (m_marked == widget) {
        follow();
        return;
    }
    if (m_marked)
        m_marked->removeEventFilter(this);
    m_marked = widget;
    if (!widget) {
        // It stays a child of the widget it marked last, and goes with it.
        hide();
        return;
    }
    // A child of the widget, so it is drawn over it and moves, clips and hides with it.
    setParent(widget);
    widget->installEventFilter(this);
    follow();
    show();
}

void RQFocusRing::follow()
{
    if (!m_marked)
        return;
    setGeometry(m_marked->rect());
    raise();
    update();
}

bool RQFocusRing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_marked) {
        if (event->type() == QEvent::Resize)
            follow();
        else if (event->type() == QEvent::ChildAdded)
            raise(); // a child added later is drawn below the ring too
    }
    return QWidget::eventFilter(watched, event);
}

void RQFocusRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The corners of a widget that says how round it is (property "vexoCornerRadius").
    const QVariant corner = m_marked ? m_marked->property("vexoCornerRadius") : QVariant();
    const double radius =
        std::min(corner.isValid() ? corner.toDouble() : 6.0, std::min(outer.width(), outer.height()) / 2);
    QPainterPath edge;
    edge.addRoundedRect(outer, radius, radius);
    painter.setPen(QPen(kEdgeColor, 1));
    painter.drawPath(edge);
    const QRectF inner = outer.adjusted(1 + kRingWidth / 2.0, 1 + kRingWidth / 2.0, -1 - kRingWidth / 2.0,
                                        -1 - kRingWidth / 2.0);
    QPainterPath ring;
    ring.addRoundedRect(inner, std::max(0.0, radius - 2), std::max(0.0, radius - 2));
    painter.setPen(QPen(kRingColor, kRingWidth));
    painter.drawPath(ring);
}
