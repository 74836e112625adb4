#include "support/X11PasteTarget.h"

#include "platform/x11/X11Connection.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr quint32 kKeysymV = 'v';

} // namespace

X11PasteTarget::X11PasteTarget(int fetchDelayMs)
    : m_conn(std::make_unique<X11Connection>()), m_fetchDelayMs(fetchDelayMs)
{
    create({});
}

X11PasteTarget::X11PasteTarget(const QByteArray& instance, const QByteArray& className, Paste paste,
                               Focus focus)
    : m_conn(std::make_unique<X11Connection>()), m_paste(paste), m_focus(focus)
{
    create(instance.isEmpty() && className.isEmpty() ? QByteArray() : instance + '\0' + className + '\0');
}

void X11PasteTarget::create(const QByteArray& wmClass)
{
    if (!m_conn->isValid())
        return;
    xcb_connection_t* c = m_conn->get();
    m_clipboard = X11Connection::internAtom(c, "CLIPBOARD");
    m_utf8 = X11Connection::internAtom(c, "UTF8_STRING");
    m_property = X11Connection::internAtom(c, "VEXO_PASTE_TARGET");
    readMapping();
    const uint32_t values[] = {XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                               XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_window_t parent = m_conn->root();
    int16_t x = 20;
    if (m_focus == Focus::Frame) {
        // A frame of no client's own, as a window manager puts around a client.
        m_focusWindow = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_focusWindow, parent, 20, 20, 320, 140, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, values);
        parent = m_focusWindow;
        x = 0;
    }
    m_window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, parent, x, x, 300, 120, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, values);
    if (!wmClass.isEmpty())
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(wmClass.size()), wmClass.constData());
    if (m_focus == Focus::Child) {
        // A widget's window of the client's own, which takes the keys.
        m_focusWindow = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_focusWindow, m_window, 10, 10, 100, 50, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, values);
        xcb_map_window(c, m_focusWindow);
    }
    if (m_focus == Focus::Client)
        m_focusWindow = m_window;
    xcb_map_window(c, m_window);
    if (m_focus == Focus::Frame)
        xcb_map_window(c, m_focusWindow);
    focus();
}

X11PasteTarget::~X11PasteTarget() = default;

bool X11PasteTarget::isValid() const
{
    return m_conn->isValid() && m_window && m_clipboard && m_utf8 && m_perCode > 0;
}

void X11PasteTarget::focus()
{
    xcb_connection_t* c = m_conn->get();
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, m_focusWindow, XCB_CURRENT_TIME);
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
            const bool control = k->state & XCB_MOD_MASK_CONTROL;
            const bool shift = k->state & XCB_MOD_MASK_SHIFT;
            if (control && carries(k->detail, kKeysymV) && shift == (m_paste == Paste::ControlShiftV)) {
                ++m_pastes;
                ++m_waitingPastes;
                if (m_waitingPastes == 1)
                    m_sinceKey.start();
            } else if (!isModifier(k->detail)) {
                m_stray << QStringLiteral("%1/%2").arg(k->detail).arg(k->state, 0, 16);
            }
        } else if (type == XCB_MAPPING_NOTIFY) {
            // As Xlib clients refresh their keyboard map on the notice.
            readMapping();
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

QStringList X11PasteTarget::strayKeys()
{
    pump();
    return m_stray;
}

void X11PasteTarget::readMapping()
{
    const X11Connection::KeyboardMapping m = m_conn->keyboardMapping();
    m_firstKeycode = m.first;
    m_perCode = m.perCode;
    m_syms = m.syms;
}

bool X11PasteTarget::carries(quint8 keycode, quint32 keysym) const
{
    if (m_perCode <= 0 || keycode < m_firstKeycode)
        return false;
    const size_t index = size_t(keycode - m_firstKeycode) * size_t(m_perCode);
    for (size_t i = index; i < index + size_t(m_perCode) && i < m_syms.size(); ++i) {
        if (m_syms[i] == keysym)
            return true;
    }
    return false;
}

bool X11PasteTarget::isModifier(quint8 keycode) const
{
    if (m_perCode <= 0 || keycode < m_firstKeycode)
        return false;
    const size_t index = size_t(keycode - m_firstKeycode) * size_t(m_perCode);
    if (index >= m_syms.size())
        return false;
    const quint32 sym = m_syms[index];
    // Shift_L .. Hyper_R, Num_Lock, and the ISO level and group keys.
    return (sym >= 0xffe1 && sym <= 0xffee) || sym == 0xff7f || (sym >= 0xfe01 && sym <= 0xfe13);
}
