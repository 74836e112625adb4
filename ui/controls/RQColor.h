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

    // Colour from a hex text "RRGGBB", optionally behind "0x" and/or "#" and blanks;
    // any other text gives the clear colour. A pair that does not start with a hex
    // digit reads as 0.
    static QColor colorWithHexString(const QString& text, double alpha);
    static QColor colorWithHexString(const QString& text);

    // The platform's light grey (#AAAAAA), used where no colour is given.
    static QColor lightGrayColor();
};
