/*
 * Puts windows into the floating, unfocused state and converts between Qt's top-left, y-down
 * screen coordinates and the lower-left, y-up origins panels are placed by, measured from a
 * screen's geometry.
 */
#include "ui/windows/WindowLevel.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QWidget>

void WindowLevel::makeFloating(QWidget* window)
{
    // Unmanaged (override-redirect), as menus and tooltips are: no window manager or
    // compositor places, frames or focuses it, so the keyboard focus stays in the window the
    // user was in and the texts of the run go there.
    window->setWindowFlags(Qt::Tool | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint |
                           Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
}

QRect WindowLevel::screenGeometry(const QScreen* screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all, the geometry falls back to a fixed 1440 by 900 rectangle at the
    // origin.
    return screen ? screen->geometry() : QRect(0, 0, 1440, 900);
}

QScreen* WindowLevel::screenOf(const QRect& frame)
{
    // An empty frame has no area to weigh, so it goes straight to the primary screen.
    if (frame.isEmpty())
        return QGuiApplication::primaryScreen();
    if (QScreen* holding = QGuiApplication::screenAt(frame.center()))
        return holding;
    QScreen* most = nullptr;
    qint64 mostArea = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = screen->geometry().intersected(frame);
        // The product is taken in 64 bits so large frames cannot overflow int; with strict >, a
        // tie keeps the earlier screen, and no overlap at all leaves the primary screen.
        const qint64 area = qint64(shared.width()) * shared.height();
        if (area > mostArea) {
            most = screen;
            mostArea = area;
        }
    }
    return most ? most : QGuiApplication::primaryScreen();
}

QPoint WindowLevel::topLeftForLowerLeft(const QPoint& lowerLeft, int height, const QScreen* screen)
{
    const QRect s = screenGeometry(screen);
    // On a 1920 by 1080 screen at (0, 0), lowerLeft (1400, 100) and height 430 give top-left
    // (1400, 550); lowerLeftOf turns frame (1400, 550, 320, 430) back into (1400, 100).
    return QPoint(s.x() + lowerLeft.x(), s.y() + s.height() - lowerLeft.y() - height);
}

QPoint WindowLevel::lowerLeftOf(const QRect& frame, const QScreen* screen)
{
    const QRect s = screenGeometry(screen);
    return QPoint(frame.x() - s.x(), s.y() + s.height() - (frame.y() + frame.height()));
}

void WindowLevel::roundCorners(QWidget* window, double radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(window->rect()), radius, radius);
    // The curves are flattened to an integer polygon, and the mask matches only the window's
    // current size.
    window->setMask(QRegion(path.toFillPolygon().toPolygon()));
}
