/*
 * Builds fonts sized in whole pixels: the size is rounded and raised to at least one, so 0.4 gives
 * 1.
 */
#include "ui/controls/RQFont.h"

#include <QGuiApplication>

QFont RQFont::systemFontOfSize(double size)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(qMax(1, qRound(size)));
    return font;
}

QFont RQFont::fontWithName(const QString& family, double size)
{
    QFont font(family);
    font.setPixelSize(qMax(1, qRound(size)));
    return font;
}
