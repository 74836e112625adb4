/*
 * Sends fake key, motion and button events through XTest on a connection of its own. After each
 * event it waits until the server has processed it. The device-pair constructor first makes the
 * given master pointer this client's ClientPointer, so that the XTest events come from that pair's
 * devices. If the server refuses that request, the driver is invalid.
 */
#include "support/XTestDriver.h"

#include "platform/x11/X11Connection.h"

#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <cstdlib>

XTestDriver::XTestDriver() : m_conn(std::make_unique<X11Connection>()) {}

XTestDriver::XTestDriver(quint16 masterPointer) : XTestDriver()
{
    if (!m_conn->isValid())
        return;
    xcb_connection_t* c = m_conn->get();
    std::free(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_input_xi_set_client_pointer_checked(c, XCB_NONE, masterPointer));
    m_deviceRefused = error != nullptr;
    std::free(error);
}

XTestDriver::~XTestDriver() = default;

bool XTestDriver::isValid() const
{
    return m_conn->isValid() && !m_deviceRefused;
}

void XTestDriver::press(quint8 keycode)
{
    xcb_test_fake_input(m_conn->get(), XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

void XTestDriver::release(quint8 keycode)
{
    xcb_test_fake_input(m_conn->get(), XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

void XTestDriver::movePointer(int x, int y)
{
    // The coordinates are absolute on the root window, narrowed to the request's 16-bit fields.
    xcb_test_fake_input(m_conn->get(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_conn->root(), int16_t(x),
                        int16_t(y), 0);
    sync();
}

void XTestDriver::pressButton(quint8 button)
{
    xcb_test_fake_input(m_conn->get(), XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

void XTestDriver::releaseButton(quint8 button)
{
    xcb_test_fake_input(m_conn->get(), XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

void XTestDriver::sync()
{
    // A GetInputFocus round trip. Its reply arrives only after the server has processed every
    // earlier request on this connection.
    std::free(xcb_get_input_focus_reply(m_conn->get(), xcb_get_input_focus(m_conn->get()), nullptr));
}
