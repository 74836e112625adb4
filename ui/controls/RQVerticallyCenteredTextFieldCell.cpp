/*
 * Draws a cell's text top-aligned in a frame shrunk evenly around the font's height, which centres
 * a single line vertically.
 */
#include "ui/controls/RQVerticallyCenteredTextFieldCell.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

QRectF RQVerticallyCenteredTextFieldCell::adjustedFrameToVerticallyCenterText(const QRectF& frame) const
{
    // Example: a frame 30 high and a font height of 15.4 give ceil 16 and d = floor(14 / 2) = 7,
    // leaving a band from 7 to 23. Without a font, d is half the frame height.
    const double fontHeight = m_font ? double(float(QFontMetricsF(*m_font).height())) : 0.0;
    const double d = std::floor((frame.height() - std::ceil(fontHeight)) * 0.5);
    return frame.adjusted(0, d, 0, -d);
}

void RQVerticallyCenteredTextFieldCell::drawInteriorWithFrame(const QRectF& frame, QPainter* painter) const
{
    if (!painter)
        return;
    if (m_font)
        painter->setFont(*m_font);
    painter->drawText(adjustedFrameToVerticallyCenterText(frame), Qt::AlignLeft | Qt::AlignTop, m_text);
}
