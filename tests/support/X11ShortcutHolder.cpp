/*
 * Holds a passive grab of one key and modifier combination on the root window, from a connection
 * of its own, from construction until destruction. It counts the presses of that key it receives
 * each time presses is called.
 */
#include "support/X11ShortcutHolder.h"

#include "platform/x11/X11Connection.h"

#include <xcb/xcb.h>

#include <cstdlib>

X11ShortcutHolder::X11ShortcutHolder(quint8 keycode, quint16 modifiers)
    : m_conn(std::make_unique<X11Connection>()), m_keycode(keycode), m_modifiers(modifiers)
{
    if (!m_conn->isValid())
        return;
    xcb_connection_t* c = m_conn->get();
    // owner_events is 1 and both modes are asynchronous. The request is checked so that a refusal,
    // such as BadAccess when another client holds the same grab, shows up as an error here.
    const xcb_void_cookie_t cookie = xcb_grab_key_checked(c, 1, m_conn->root(), modifiers, keycode,
                                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_generic_error_t* error = xcb_request_check(c, cookie);
    m_held = error == nullptr;
    std::free(error);
}

X11ShortcutHolder::~X11ShortcutHolder()
{
    if (!m_held)
        return;
    xcb_connection_t* c = m_conn->get();
    xcb_ungrab_key(c, m_keycode, m_conn->root(), m_modifiers);
    // The round trip makes the ungrab take effect before the destructor returns.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

int X11ShortcutHolder::presses()
{
    xcb_connection_t* c = m_conn->get();
    // The round trip first pulls in every event the server sent before it, so a press made just
    // before the call is counted.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
        // Only the keycode is compared; the state bits of the event are not checked.
        if ((e->response_type & 0x7f) == XCB_KEY_PRESS &&
            reinterpret_cast<xcb_key_press_event_t*>(e)->detail == m_keycode)
            ++m_presses;
        std::free(e);
    }
    return m_presses;
}
