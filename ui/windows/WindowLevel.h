#pragma once

#include <QPoint>
#include <QRect>

class QScreen;
class QWidget;

// Floating windows (the macOS window level 8, shown without becoming key) and the
// conversion from the bottom-left, y-up coordinates the windows are placed in.
class WindowLevel
{
public:
    static constexpr int kFloating = 8;

    // A window above others that no window manager manages or focuses and that never takes
    // the keyboard focus.
    static void makeFloating(QWidget* window);
    // Clips a fixed-size window to a rounded rectangle, so its corners show what lies
    // below also where no compositor draws translucent windows.
    static void roundCorners(QWidget* window, double radius);
    // Top-left of a window of `height` whose lower-left corner is `lowerLeft` (y up) on `screen`.
    static QPoint topLeftForLowerLeft(const QPoint& lowerLeft, int height, const QScreen* screen = nullptr);
    // The lower-left corner (y up) of a window frame given in Qt's top-left coordinates.
    static QPoint lowerLeftOf(const QRect& frame, const QScreen* screen = nullptr);
    static QRect screenGeometry(const QScreen* screen = nullptr);
    // The screen a window at `frame` (Qt's top-left coordinates) is on: the one that holds
    // its centre, else the one it overlaps most, else the primary screen; null without any.
    static QScreen* screenOf(const QRect& frame);
};
