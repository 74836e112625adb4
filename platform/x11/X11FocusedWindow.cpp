/*
 * Finds the window that holds the keyboard focus through X11PasteWindow and reports its place and
 * size in Qt's device-independent pixels. It works on a connection of its own that is opened on
 * first use and reopened whenever the server has broken it off.
 */
#include "platform/x11/X11FocusedWindow.h"

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11PasteWindow.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstdlib>

X11FocusedWindow::X11FocusedWindow(QObject* parent) : FocusedWindow(parent) {}

X11FocusedWindow::~X11FocusedWindow() = default;

QRect X11FocusedWindow::frame()
{
    // The connection is kept between calls, and a failed reopen gives an empty rectangle.
    if (!X11Connection::isOpen(m_conn.get())) {
        m_conn = std::make_unique<X11Connection>();
        if (!X11Connection::isOpen(m_conn.get()))
            return {};
    }
    xcb_connection_t* c = m_conn->get();
    const xcb_window_t window = X11PasteWindow::focused(*m_conn).window;
    if (window == XCB_NONE)
        return {};
    const auto geometryCookie = xcb_get_geometry(c, window);
    // Both requests go out before either reply is awaited, so one round trip covers them.
    // Translating the window's origin to the root window places it on the screen even when a frame
    // encloses it.
    const auto placeCookie = xcb_translate_coordinates(c, window, m_conn->root(), 0, 0);
    auto* geometry = xcb_get_geometry_reply(c, geometryCookie, nullptr);
    auto* place = xcb_translate_coordinates_reply(c, placeCookie, nullptr);
    QRect frame;
    if (geometry && place)
        frame = QRect(place->dst_x, place->dst_y, geometry->width, geometry->height);
    std::free(geometry);
    std::free(place);
    // Qt's screens count device-independent pixels.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    // At ratio 2, a window at (100, 50) that is 801×600 becomes (50, 25) at 400.5×300, and
    // toAlignedRect widens that to 401 wide.
    if (ratio != 1.0 && !frame.isEmpty())
        frame = QRectF(frame.x() / ratio, frame.y() / ratio, frame.width() / ratio, frame.height() / ratio)
                    .toAlignedRect();
    return frame;
}
