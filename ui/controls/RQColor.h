#pragma once

#include <QColor>
#include <QString>

// The colour constructors through which the interface gives its fixed colours.
class RQColor
{
public:
    // Opaque colour from a packed 0xRRGGBB value (bits 24-31 ignored); each
    // component is byte / 255 rounded to single precision.
    static QColor colorWithRGB(quint32 rgb);
    static QColor colorWithRGB(quint32 rgb, double alpha);
    // Colour from a packed 0xAARRGGBB value.
    static QColor colorWithRGBA(quint32 rgba);
};
