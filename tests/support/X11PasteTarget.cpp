#include "support/X11PasteTarget.h"

#include "platform/x11/X11Connection.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

X11PasteTarget::X11PasteTarget(int fetchDelayMs)
    : m_conn(std::make_unique<X11Connection>()), m_fetchDelayMs(fetchDelayMs)
{
    if (!m_conn->isValid())
        return;
    xcb_connection_t* c = m_conn->get();
    m_clipboard = X11Connection::internAtom(c, "CLIPBOARD");
    m_utf8 = X11Connection::internAtom(c, "UTF8_STRING");
    m_property = X11Connection::internAtom(c, "VEXO_PASTE_TARGET");
    const auto v = m_conn->keycodesForKeysym('v');
    if (!v.empty())
        m_vKey = v.front();
    m_window = xcb_generate_id(c);
    const uint32_t values[] = {XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                               XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, m_conn->root(), 20, 20, 300, 120, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, values);
    xcb_map_window(c, m_window);
    focus();
}

X11PasteTarget::~X11PasteTarget() = default;

bool X11PasteTarget::isValid() const
{
    return m_conn->isValid() && m_window && m_clipboard && m_utf8 && m_vKey;
}

void X11PasteTarget::focus()
{
    xcb_connection_t* c = m_conn->get();
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

const QStringList& X11PasteTarget::received()
{
    pump();
    return m_received;
}

void X11PasteTarget::requestText()
{
    m_transferring = true;
    xcb_convert_selection(m_conn->get(), m_window, m_clipboard, m_utf8, m_property, XCB_CURRENT_TIME);
    xcb_flush(m_conn->get());
}

void X11PasteTarget::pump()
{
    xcb_connection_t* c = m_conn->get();
    xcb_flush(c);
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
        const uint8_t type = e->response_type & 0x7f;
        if (type == XCB_KEY_PRESS) {
            const auto* k = reinterpret_cast<xcb_key_press_event_t*>(e);
            if (k->detail == m_vKey && (k->state & XCB_MOD_MASK_CONTROL)) {
                ++m_pastes;
                ++m_waitingPastes;
                if (m_waitingPastes == 1)
                    m_sinceKey.start();
            }
        } else if (type == XCB_SELECTION_NOTIFY) {
            const auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(e);
            QString text = QStringLiteral("<refused>");
            if (n->property != XCB_NONE) {
                auto* reply = xcb_get_property_reply(
                    c, xcb_get_property(c, 1, m_window, n->property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
                    nullptr);
                if (reply) {
                    text = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                             xcb_get_property_value_length(reply));
                    std::free(reply);
                }
            }
            m_received << text;
            m_transferring = false;
            if (m_waitingPastes > 0)
                m_sinceKey.start();
        }
        std::free(e);
    }
    // One paste at a time, each after the target's own delay.
    if (!m_transferring && m_waitingPastes > 0 && m_sinceKey.elapsed() >= m_fetchDelayMs) {
        --m_waitingPastes;
        requestText();
    }
}
