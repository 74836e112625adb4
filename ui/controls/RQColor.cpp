#include "ui/controls/RQColor.h"

namespace {

float component(quint32 byte)
{
    return float(double(byte & 0xFF) / 255.0);
}

} // namespace

QColor RQColor::colorWithRGB(quint32 rgb)
{
    return colorWithRGB(rgb, 1.0);
}

QColor RQColor::colorWithRGB(quint32 rgb, double alpha)
{
    return QColor::fromRgbF(component(rgb >> 16), component(rgb >> 8), component(rgb), float(alpha));
}

QColor RQColor::colorWithRGBA(quint32 rgba)
{
    return QColor::fromRgbF(component(rgba >> 16), component(rgba >> 8), component(rgba),
                            component(rgba >> 24));
}
