/*
 * Acts as a desktop clipboard manager on an X connection of its own. XFixes reports each new
 * CLIPBOARD owner; the manager then asks for TARGETS and, once those arrive, for UTF8_STRING, and
 * appends every text it receives to m_copies. The constructor interns the atoms, creates a hidden
 * input-only window and installs a socket notifier. pump() runs whenever the socket is readable
 * and drives both steps from the events. isValid() is true only once the notifier exists, which
 * needs XFixes to be present.
 */
#include "support/X11ClipboardManager.h"

#include "platform/x11/X11Connection.h"

#include <QSocketNotifier>

#include <xcb/xfixes.h>

#include <cstdlib>

X11ClipboardManager::X11ClipboardManager() : m_conn(std::make_unique<X11Connection>())
{
    if (!m_conn->isValid())
        return;
    xcb_connection_t* c = m_conn->get();
    m_clipboard = X11Connection::internAtom(c, "CLIPBOARD");
    m_targets = X11Connection::internAtom(c, "TARGETS");
    m_utf8 = X11Connection::internAtom(c, "UTF8_STRING");
    m_property = X11Connection::internAtom(c, "VEXO_CLIPBOARD_MANAGER");
    // XFixes expects its version to be negotiated before its requests are used; the reply itself
    // is discarded.
    std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
    const auto* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!ext || !ext->present)
        return;
    // XFixes event codes are offsets from this base; pump() compares against the sum.
    m_xfixesEvent = ext->first_event;
    m_window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, m_conn->root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_xfixes_select_selection_input(c, m_window, m_clipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    // A round trip, so the window and its selection input are in place on the server before the
    // constructor returns.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { pump(); });
}

X11ClipboardManager::~X11ClipboardManager() = default;

bool X11ClipboardManager::isValid() const
{
    return m_notifier != nullptr;
}

void X11ClipboardManager::pump()
{
    xcb_connection_t* c = m_conn->get();
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
        // Clears the bit that marks events delivered through SendEvent.
        const uint8_t type = e->response_type & 0x7f;
        if (type == m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            const auto* n = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(e);
            // Changes to no owner or to this window are ignored, so it never converts from itself.
            if (n->owner != XCB_NONE && n->owner != m_window)
                xcb_convert_selection(c, m_window, m_clipboard, m_targets, m_property, XCB_CURRENT_TIME);
        } else if (type == XCB_SELECTION_NOTIFY) {
            const auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(e);
            if (n->target == m_targets && n->property != XCB_NONE) {
                // It copies the text whatever the types say, as simple managers do.
                xcb_delete_property(c, m_window, n->property);
                xcb_convert_selection(c, m_window, m_clipboard, m_utf8, m_property, XCB_CURRENT_TIME);
            } else if (n->target == m_utf8 && n->property != XCB_NONE) {
                // Delete flag 1 removes the property once it is read; the length of 1<<20 is in
                // 32-bit units, so at most 4 MiB are read.
                auto* reply = xcb_get_property_reply(
                    c, xcb_get_property(c, 1, m_window, n->property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
                    nullptr);
                if (reply) {
                    m_copies << QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                                  xcb_get_property_value_length(reply));
                    std::free(reply);
                }
            }
        }
        std::free(e);
    }
    xcb_flush(c);
}
