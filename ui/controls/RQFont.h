#pragma once

#include <QFont>

// Fonts given as the interface's point sizes: one point is one device-independent
// pixel, whatever the screen's DPI.
class RQFont
{
public:
    static QFont systemFontOfSize(double size);
    static QFont fontWithName(const QString& family, double size);
};
