/*
 * Plays another application on an X connection of its own: a mapped 200x100 window that takes the
 * focus and collects key press and release events. keys() drains the queued events into m_keys.
 * m_keys only grows, so presses() and releases() count everything since construction. The focus
 * calls end in a round trip, so the server has settled when they return.
 */
#include "support/X11KeyRecorder.h"

#include "platform/x11/X11Connection.h"

#include <xcb/xcb.h>

#include <cstdlib>

X11KeyRecorder::X11KeyRecorder() : m_conn(std::make_unique<X11Connection>())
{
    if (!m_conn->isValid())
        return;
    xcb_connection_t* c = m_conn->get();
    m_window = xcb_generate_id(c);
    const uint32_t mask = XCB_CW_EVENT_MASK;
    const uint32_t values[] = {XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                               XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, m_conn->root(), 10, 10, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, mask, values);
    xcb_map_window(c, m_window);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    focus();
}

X11KeyRecorder::~X11KeyRecorder() = default;

bool X11KeyRecorder::isValid() const
{
    return m_conn->isValid() && m_window;
}

void X11KeyRecorder::focus()
{
    xcb_connection_t* c = m_conn->get();
    // Focus reverts to PointerRoot if the window becomes unviewable; the round trip that follows
    // makes sure the request was processed before returning.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

bool X11KeyRecorder::hasFocus() const
{
    xcb_connection_t* c = m_conn->get();
    auto* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const bool focused = reply && reply->focus == m_window;
    std::free(reply);
    return focused;
}

const std::vector<X11KeyRecorder::Key>& X11KeyRecorder::keys()
{
    xcb_connection_t* c = m_conn->get();
    // The round trip makes the server deliver every event generated before it, before the queue is
    // drained.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
        const uint8_t type = e->response_type & 0x7f;
        if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
            const auto* k = reinterpret_cast<xcb_key_press_event_t*>(e);
            // Events keep their arrival order; a press and a release of one key become two
            // entries.
            m_keys.push_back({type == XCB_KEY_PRESS, k->detail});
        }
        std::free(e);
    }
    return m_keys;
}

int X11KeyRecorder::presses(quint8 keycode)
{
    int n = 0;
    for (const Key& k : keys())
        n += (k.press && k.keycode == keycode) ? 1 : 0;
    return n;
}

int X11KeyRecorder::releases(quint8 keycode)
{
    int n = 0;
    for (const Key& k : keys())
        n += (!k.press && k.keycode == keycode) ? 1 : 0;
    return n;
}
