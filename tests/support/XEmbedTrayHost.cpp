/*
 * Acts as a system tray for tests. start takes the _NET_SYSTEM_TRAY_S<screen> selection with a
 * hidden manager window, announces it, and starts a thread that executes run. That thread reads
 * the connection: for each dock request it records an Icon and calls dock, which embeds the icon
 * window in a 24-pixel container of its own along the top edge. Map notices from the containers
 * then stamp when each icon was mapped. The icon list, guarded by m_mutex, is what the test thread
 * reads, and the destructor stops the thread through m_stop and joins it.
 */
#include "support/XEmbedTrayHost.h"

#include "platform/x11/X11Connection.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <cstdlib>
#include <cstring>

namespace {

// The opcode of SYSTEM_TRAY_REQUEST_DOCK in the tray protocol and of XEMBED_EMBEDDED_NOTIFY in
// XEmbed.
constexpr quint32 kRequestDock = 0;
constexpr quint32 kEmbeddedNotify = 0;
constexpr int kIconSize = 24;

// The screen number of $DISPLAY (":1.0" → 0).
int screenNumber()
{
    const QByteArray display = qgetenv("DISPLAY");
    const int colon = display.lastIndexOf(':');
    // The dot is looked for only after the colon, so "host.lan:0" gives 0 and "host:1.2" gives 2.
    const int dot = display.indexOf('.', colon < 0 ? 0 : colon);
    return dot < 0 ? 0 : display.mid(dot + 1).toInt();
}

void sendClientMessage(xcb_connection_t* c, xcb_window_t destination, xcb_window_t window, xcb_atom_t type,
                       const quint32 (&data)[5], uint32_t eventMask)
{
    xcb_client_message_event_t event;
    // Zeroed so that the padding and the unused fields go out as zeros.
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    for (int i = 0; i < 5; ++i)
        event.data.data32[i] = data[i];
    // propagate is 0. `window` is the window the message is about, and `destination` is the window
    // it is sent to.
    xcb_send_event(c, 0, destination, eventMask, reinterpret_cast<const char*>(&event));
}

} // namespace

XEmbedTrayHost::XEmbedTrayHost() = default;

XEmbedTrayHost::~XEmbedTrayHost()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

bool XEmbedTrayHost::start()
{
    m_conn = std::make_unique<X11Connection>();
    if (!m_conn->isValid())
        return false;
    xcb_connection_t* c = m_conn->get();
    const xcb_atom_t selection =
        X11Connection::internAtom(c, ("_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber())).constData());
    const xcb_atom_t managerAtom = X11Connection::internAtom(c, "MANAGER");
    m_opcode = X11Connection::internAtom(c, "_NET_SYSTEM_TRAY_OPCODE");
    m_xembed = X11Connection::internAtom(c, "_XEMBED");
    // Any atom that failed to intern gives 0.
    if (!selection || !managerAtom || !m_opcode || !m_xembed)
        return false;

    auto* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool taken = owner && owner->owner != XCB_NONE;
    std::free(owner);
    // Another tray already owns the selection, and taking it over is not tried.
    if (taken)
        return false;

    m_manager = xcb_generate_id(c);
    // override_redirect is on, so no window manager handles the 1x1 manager window placed off
    // screen.
    const uint32_t values[] = {1, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_manager, m_conn->root(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    const quint32 horizontal = 0;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_manager,
                        X11Connection::internAtom(c, "_NET_SYSTEM_TRAY_ORIENTATION"), XCB_ATOM_CARDINAL, 32,
                        1, &horizontal);
    xcb_set_selection_owner(c, m_manager, selection, XCB_CURRENT_TIME);
    // Read back to confirm ownership, since SetSelectionOwner sends no reply.
    owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool mine = owner && owner->owner == m_manager;
    std::free(owner);
    if (!mine)
        return false;
    // Clients that started before the tray learn of it from this broadcast.
    const quint32 data[5] = {XCB_CURRENT_TIME, selection, m_manager, 0, 0};
    // Sent to the root with the StructureNotify mask, as the tray protocol asks of a MANAGER
    // broadcast.
    sendClientMessage(c, m_conn->root(), m_conn->root(), managerAtom, data, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    xcb_flush(c);
    // From here on only the thread uses m_conn.
    m_thread = std::thread([this] { run(); });
    return true;
}

QList<XEmbedTrayHost::Icon> XEmbedTrayHost::icons() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_icons;
}

void XEmbedTrayHost::run()
{
    xcb_connection_t* c = m_conn->get();
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    while (!m_stop && !xcb_connection_has_error(c)) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            ::poll(&fd, 1, 50);
            continue;
        }
        const auto now = Clock::now();
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            // data32[1] is the opcode and data32[2] the icon window; a window of 0 is ignored.
            if (message->type == m_opcode && message->format == 32 &&
                message->data.data32[1] == kRequestDock && message->data.data32[2] != 0) {
                {
                    // The icon is listed under the lock before dock runs, so its map notice finds
                    // it.
                    std::lock_guard<std::mutex> lock(m_mutex);
                    Icon icon;
                    icon.window = message->data.data32[2];
                    icon.dockRequested = now;
                    m_icons.append(icon);
                }
                dock(message->data.data32[2]);
            }
        } else if (type == XCB_MAP_NOTIFY) {
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            std::lock_guard<std::mutex> lock(m_mutex);
            for (Icon& icon : m_icons) {
                // Only the first map is stamped; a later map keeps the first time.
                if (icon.window == map->window && !icon.isMapped) {
                    icon.isMapped = true;
                    icon.mapped = now;
                }
            }
        }
        // Errors (an icon window gone before it was embedded) are part of the game.
        std::free(event);
    }
}

void XEmbedTrayHost::dock(quint32 window)
{
    xcb_connection_t* c = m_conn->get();
    // Each docked icon takes the next slot, counted by the containers made so far.
    const int slot = int(m_containers.size());
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, m_conn->root()), nullptr);
    // The root's width places the slots from the right edge; 1440 is used only when the geometry
    // reply fails.
    const int rootWidth = geometry ? geometry->width : 1440;
    std::free(geometry);

    const xcb_window_t container = xcb_generate_id(c);
    const uint32_t values[] = {1, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    // Slot n starts kIconSize*(n+1) pixels from the right: on a 1920-wide root, slot 0 is at x
    // 1896 and slot 1 at 1872.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, container, m_conn->root(),
                      int16_t(rootWidth - kIconSize * (slot + 1)), 0, kIconSize, kIconSize, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c, container);
    m_containers.append(container);

    // The icon becomes a child at 0,0 of its container, whose SubstructureNotify mask lets its
    // MapNotify reach run.
    xcb_reparent_window(c, window, container, 0, 0);
    const uint32_t size[] = {kIconSize, kIconSize};
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    xcb_map_window(c, window);
    // Under XEmbed, data32[3] names the embedder, here the container.
    const quint32 data[5] = {XCB_CURRENT_TIME, kEmbeddedNotify, 0, container, 0};
    sendClientMessage(c, window, window, m_xembed, data, XCB_EVENT_MASK_NO_EVENT);
    xcb_flush(c);
}
