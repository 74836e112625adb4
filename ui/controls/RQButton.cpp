/*
 * Paints the add button itself instead of using the QPushButton style: a blue rounded rectangle
 * with a fixed white title in 18-point Verdana near its top.
 */
#include "ui/controls/RQButton.h"

#include "ui/controls/RQFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

RQButton::RQButton(QWidget* parent) : QPushButton(parent)
{
    // With no focus, clicking the button leaves keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

void RQButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 10, 10);
    painter.setClipPath(clip);
    painter.fillRect(rect(),
                     QColor::fromRgbF(float(20 / 255.0), float(156 / 255.0), float(226 / 255.0), 1.0f));
    const QFont font = RQFont::fontWithName(QStringLiteral("Verdana"), 18);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The text area starts 5 points down and the title is top-aligned, so it sits near the upper
    // edge rather than in the centre; the fixed title is drawn, not text().
    const QRectF area(0, 5, width(), height());
    // The title is elided on the right if it is wider than the button.
    const QString title =
        QFontMetricsF(font).elidedText(QStringLiteral("添加"), Qt::ElideRight, area.width());
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop, title);
}
