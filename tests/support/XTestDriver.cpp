#include "support/XTestDriver.h"

#include "platform/x11/X11Connection.h"

#include <xcb/xtest.h>

#include <cstdlib>

XTestDriver::XTestDriver() : m_conn(std::make_unique<X11Connection>()) {}

XTestDriver::~XTestDriver() = default;

bool XTestDriver::isValid() const
{
    return m_conn->isValid();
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
    std::free(xcb_get_input_focus_reply(m_conn->get(), xcb_get_input_focus(m_conn->get()), nullptr));
}
