/*
 * Moves the pointer and clicks the left button through XTest on a connection of its own. It also
 * reads where a window lies in root coordinates. waitForWindowAt polls that position until a
 * window of a given process reaches a given frame.
 */
#include "support/XTestPointer.h"

#include "platform/x11/X11Connection.h"
#include "support/VisibleWindows.h"
#include "support/Wait.h"

#include <xcb/xtest.h>

#include <QThread>

#include <cstdlib>

XTestPointer::XTestPointer() : m_conn(std::make_unique<X11Connection>()) {}

XTestPointer::~XTestPointer() = default;

bool XTestPointer::isValid() const
{
    return m_conn->isValid();
}

void XTestPointer::sync() const
{
    std::free(xcb_get_input_focus_reply(m_conn->get(), xcb_get_input_focus(m_conn->get()), nullptr));
}

void XTestPointer::moveTo(const QPoint& point)
{
    // The motion is relative to the root window, so the point is in screen coordinates.
    xcb_test_fake_input(m_conn->get(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_conn->root(),
                        int16_t(point.x()), int16_t(point.y()), 0);
    sync();
}

void XTestPointer::click(const QPoint& point)
{
    moveTo(point);
    // Clients see the move before the press, as from a hand on the mouse.
    QThread::msleep(30);
    // Button 1 is the left button. The pause before the release keeps the press and the release
    // apart in time for clients.
    xcb_test_fake_input(m_conn->get(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
    QThread::msleep(30);
    xcb_test_fake_input(m_conn->get(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

QRect XTestPointer::windowRect(quint32 window) const
{
    xcb_connection_t* c = m_conn->get();
    // A failed geometry request, as for a window that no longer exists, gives the empty rectangle.
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!geometry)
        return {};
    // The geometry reply gives the position relative to the parent. Translating the window's
    // origin to the root gives its place on the screen, which is then paired with the window's
    // size.
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, m_conn->root(), 0, 0), nullptr);
    QRect rect;
    if (origin)
        rect = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    // Both replies are freed on every path. A missing origin also gives the empty rectangle.
    std::free(origin);
    std::free(geometry);
    return rect;
}

bool XTestPointer::waitForWindowAt(qint64 pid, const QRect& frame, int timeoutMs) const
{
    return waitUntil(
        [&] {
            // VisibleWindows gives window ids as strings. Each one is parsed, and its rectangle is
            // compared exactly, size included.
            for (const QString& id : VisibleWindows::ofProcess(pid))
                if (windowRect(id.toUInt()) == frame)
                    return true;
            return false;
        },
        timeoutMs);
}
