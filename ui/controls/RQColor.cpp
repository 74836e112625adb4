/*
 * Builds QColors from packed integers and from hex text. Every byte goes through component, which
 * masks it, divides it by 255 and narrows it to float before QColor::fromRgbF, so each constructor
 * gives the same components for the same byte.
 */
#include "ui/controls/RQColor.h"

namespace {

float component(quint32 byte)
{
    // Only the lowest byte is kept, so callers shift the wanted byte down first; 0xFF gives 1.0
    // and 0x80 gives about 0.502.
    return float(double(byte & 0xFF) / 255.0);
}

// Reads a hex number from the start of `pair` up to its first non-hex character.
quint32 scanHex(QStringView pair)
{
    quint32 value = 0;
    for (const QChar ch : pair) {
        // Only upper-case digits match, which is why colorWithHexString upper-cases the text
        // first; a pair such as "G1" stops at once and reads 0.
        const int digit = QStringView(QStringLiteral("0123456789ABCDEF")).indexOf(ch);
        if (digit < 0)
            break;
        value = value * 16 + quint32(digit);
    }
    return value;
}

} // namespace

QColor RQColor::colorWithRGB(quint32 rgb)
{
    return colorWithRGB(rgb, 1.0);
}

QColor RQColor::colorWithRGB(quint32 rgb, double alpha)
{
    // Bits 24-31 of rgb are shifted past or masked off, so they never reach a component.
    return QColor::fromRgbF(component(rgb >> 16), component(rgb >> 8), component(rgb), float(alpha));
}

QColor RQColor::colorWithRGBA(quint32 rgba)
{
    // The top byte is read as the alpha in the same way as the colour bytes.
    return QColor::fromRgbF(component(rgba >> 16), component(rgba >> 8), component(rgba),
                            component(rgba >> 24));
}

QColor RQColor::colorWithHexString(const QString& text, double alpha)
{
    QString hex = text.trimmed().toUpper();
    // This length check comes before the prefixes are stripped; afterwards exactly six characters
    // must remain, so "#12345" fails there with five.
    if (hex.size() < 6)
        return QColor(Qt::transparent);
    // "0x" is removed before "#", so "0x#1A2B3C" is accepted, but "#0x1A2B3C" keeps "0X" and fails
    // the length check.
    if (hex.startsWith(QLatin1String("0X")))
        hex.remove(0, 2);
    if (hex.startsWith(QLatin1Char('#')))
        hex.remove(0, 1);
    if (hex.size() != 6)
        return QColor(Qt::transparent);
    const QStringView view(hex);
    return QColor::fromRgbF(component(scanHex(view.mid(0, 2))), component(scanHex(view.mid(2, 2))),
                            component(scanHex(view.mid(4, 2))), float(alpha));
}

QColor RQColor::colorWithHexString(const QString& text)
{
    return colorWithHexString(text, 1.0);
}

QColor RQColor::lightGrayColor()
{
    return QColor::fromRgbF(float(2.0 / 3.0), float(2.0 / 3.0), float(2.0 / 3.0), 1.0f);
}
