/*
 * Watches the left mouse button across all clients with XInput raw events on a private connection,
 * and turns each press, release and run of motion into screen points by querying the pointer.
 * startWatching connects, selects events and checks for a press already under way. From then on,
 * the socket notifier drives readEvents, which drains the queue in batches for handleEvents. A
 * lost connection, stopWatching or the destructor drops the connection, the notifier and the
 * motion selection together. The pointer's button map is read on connecting and read again on a
 * pointer MappingNotify, so physical button numbers can be turned into logical ones.
 */
#include "platform/x11/X11GlobalMouseMonitor.h"

#include "platform/x11/X11Connection.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QSocketNotifier>
#include <QWindow>

#include <xcb/xinput.h>

#include <cstdlib>

Q_DECLARE_LOGGING_CATEGORY(lcMouse)

namespace {

constexpr quint16 kButton1Mask = XCB_BUTTON_MASK_1;

// The device-independent pixels of a point on the X screen.
QPointF deviceIndependent(qint16 x, qint16 y)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the ratio is 1 and the X coordinates pass through unchanged; at
    // ratio 2 the root point (300, 120) becomes (150, 60).
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    return QPointF(x / ratio, y / ratio);
}

} // namespace

X11GlobalMouseMonitor::X11GlobalMouseMonitor(QObject* parent) : GlobalMouseMonitor(parent) {}

X11GlobalMouseMonitor::~X11GlobalMouseMonitor()
{
    disconnect();
}

bool X11GlobalMouseMonitor::connect()
{
    // An open connection means the version, opcode and device are already settled, so a second
    // call does nothing.
    if (X11Connection::isOpen(m_conn.get()))
        return true;
    // A broken connection and its notifier are dropped before a new one is opened.
    disconnect();
    const xcb_query_extension_reply_t* xi = nullptr;
    auto conn = X11Connection::openWith(&xcb_input_id, "XInput", lcMouse(), &xi);
    if (!conn)
        return false;
    xcb_connection_t* c = conn->get();
    auto* version = xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr);
    // The server answers with the version it supports: 2.1 fails, while 2.2, 2.4 or 3.0 pass.
    const bool recent = version && (version->major_version > 2 ||
                                    (version->major_version == 2 && version->minor_version >= 2));
    std::free(version);
    if (!recent) {
        qCWarning(lcMouse) << "the X server lacks XInput 2.2";
        return false;
    }
    // Kept so this extension's generic events can be told apart, since their extension byte
    // carries this opcode.
    m_xiOpcode = xi->major_opcode;
    // The master pointer this client's core requests (the pointer query) speak for.
    m_device = XCB_INPUT_DEVICE_ALL_MASTER;
    if (auto* client =
            xcb_input_xi_get_client_pointer_reply(c, xcb_input_xi_get_client_pointer(c, XCB_NONE), nullptr)) {
        // A client pointer that is unset and has device id 0 leaves the selection on all master
        // devices.
        if (client->set || client->deviceid)
            m_device = client->deviceid;
        std::free(client);
    }
    // Moved in only after every check, so a failed connect leaves m_conn empty and isOpen false.
    m_conn = std::move(conn);
    readPointerMapping();
    // Set up last, once the connection and button map are ready for readEvents.
    m_notifier = m_conn->readNotifier(this, [this] { readEvents(); });
    return true;
}

void X11GlobalMouseMonitor::disconnect()
{
    m_notifier.reset();
    m_conn.reset();
    m_motionSelected = false;
}

bool X11GlobalMouseMonitor::startWatching()
{
    if (X11Connection::isOpen(m_conn.get()))
        return true;
    if (!connect())
        return false;
    // Watching starts without motion; setMotionWanted adds it when asked.
    select(false);
    // A press that began before the watch is followed to its release.
    if (const auto pointer = queryPointer(XCB_CURRENT_TIME)) {
        // A held button counts only outside this application's windows, matching the own-window
        // flag that leftPressed receives.
        if ((pointer->mask & kButton1Mask) && !isOwnWindow(pointer->child))
            leftHeldAtStart();
    }
    // Events pulled in by the replies above sit in xcb's queue, which the notifier does not
    // report, so they are drained here.
    readEvents();
    return true;
}

void X11GlobalMouseMonitor::stopWatching()
{
    disconnect();
}

void X11GlobalMouseMonitor::setMotionWanted(bool wanted)
{
    // Without a connection nothing is selected, and a request is sent only when the wanted state
    // changes.
    if (m_conn && wanted != m_motionSelected)
        select(wanted);
}

void X11GlobalMouseMonitor::select(bool motion)
{
    xcb_connection_t* c = m_conn->get();
    // The request reads the mask header followed directly by its mask words. A header mask_len of
    // 1 says one 32-bit word follows, and the struct places that word right after the header.
    struct
    {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } mask{{m_device, 1},
           XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE |
               (motion ? uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_MOTION) : 0u)};
    // Selecting again for the same window and device replaces the earlier mask, which is how
    // motion is turned off.
    xcb_input_xi_select_events(c, m_conn->root(), 1, &mask.head);
    xcb_flush(c);
    m_motionSelected = motion;
}

void X11GlobalMouseMonitor::readPointerMapping()
{
    xcb_connection_t* c = m_conn->get();
    // Cleared first, so a failed reply leaves an empty map under which logicalButton passes
    // physical numbers through.
    m_buttonMap.clear();
    auto* reply = xcb_get_pointer_mapping_reply(c, xcb_get_pointer_mapping(c), nullptr);
    if (!reply)
        return;
    const uint8_t* map = xcb_get_pointer_mapping_map(reply);
    m_buttonMap.assign(map, map + xcb_get_pointer_mapping_map_length(reply));
    std::free(reply);
}

int X11GlobalMouseMonitor::logicalButton(quint32 physical) const
{
    // Button 0 and buttons beyond the map keep their own number. Otherwise the map is indexed from
    // 1: with the map {3, 2, 1}, physical button 1 is logical 3.
    if (physical == 0 || physical > m_buttonMap.size())
        return int(physical);
    return m_buttonMap[physical - 1];
}

std::optional<X11GlobalMouseMonitor::Pointer> X11GlobalMouseMonitor::queryPointer(quint32 time) const
{
    xcb_connection_t* c = m_conn->get();
    // Queried on the root window, so root_x/root_y give the screen point and child gives the
    // top-level window under the pointer.
    auto* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, m_conn->root()), nullptr);
    if (!reply)
        return std::nullopt;
    Pointer p;
    p.event.location = deviceIndependent(reply->root_x, reply->root_y);
    // The caller's time is stored because the query reply carries none.
    p.event.time = time;
    p.child = reply->child;
    p.mask = reply->mask;
    std::free(reply);
    return p;
}

bool X11GlobalMouseMonitor::isOwnWindow(xcb_window_t child) const
{
    if (child == XCB_NONE)
        return false;
    QSet<xcb_window_t> own;
    // Only visible windows that have a native handle have an X window id to compare.
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (window->handle() && window->isVisible())
            own.insert(xcb_window_t(window->winId()));
    }
    if (own.isEmpty())
        return false;
    // Down the tree under the pointer: a window manager puts a frame around ours.
    xcb_connection_t* c = m_conn->get();
    // Follows the chain at most 8 levels deep. Each query on a window names its child under the
    // pointer, so a frame around one of our windows leads down to it.
    for (int depth = 0; child != XCB_NONE && depth < 8; ++depth) {
        if (own.contains(child))
            return true;
        auto* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, child), nullptr);
        // A failed query, such as one on a window that has gone, counts as not ours.
        if (!reply)
            return false;
        child = reply->child;
        std::free(reply);
    }
    return false;
}

void X11GlobalMouseMonitor::readEvents()
{
    if (!m_conn)
        return;
    xcb_connection_t* c = m_conn->get();
    // Pointer queries read what has arrived meanwhile into the queue, where the socket
    // no longer tells of it: read until the queue is empty.
    for (;;) {
        std::vector<xcb_generic_event_t*> events;
        // Collected first and handled as one batch, so handleEvents can merge runs of motion.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c))
            events.push_back(event);
        if (events.empty())
            break;
        handleEvents(events);
        for (xcb_generic_event_t* event : events)
            std::free(event);
        // A handler may have stopped the monitor, which empties m_conn; the batch has already been
        // freed.
        if (!m_conn)
            return;
    }
    // A connection error also makes polling return null, so it is checked once the loop ends.
    if (xcb_connection_has_error(c)) {
        qCWarning(lcMouse) << "connection to the X server lost";
        disconnect();
    }
}

void X11GlobalMouseMonitor::handleEvents(const std::vector<xcb_generic_event_t*>& events)
{
    // Motion is answered by one pointer query per run of motion events; a button event
    // after it shares that query, so a release where the pointer came to rest is
    // reported at exactly the last drag point.
    bool motionPending = false;
    quint32 motionTime = 0;
    // Returns the pointer it queried so that a following button event can reuse it, or nothing
    // when no motion is pending.
    auto flushMotion = [&]() {
        if (!motionPending || !m_conn)
            return std::optional<Pointer>();
        const auto pointer = queryPointer(motionTime);
        motionPending = false;
        if (pointer)
            pointerMoved(pointer->event);
        return pointer;
    };

    for (xcb_generic_event_t* event : events) {
        if (!m_conn)
            return; // a handler removed the monitor
        // The top bit marks events sent with SendEvent; masking it off handles them as their
        // ordinary type.
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_MAPPING_NOTIFY) {
            if (reinterpret_cast<xcb_mapping_notify_event_t*>(event)->request == XCB_MAPPING_POINTER)
                readPointerMapping();
            continue;
        }
        if (type != XCB_GE_GENERIC)
            continue;
        const auto* ge = reinterpret_cast<xcb_ge_generic_event_t*>(event);
        if (ge->extension != m_xiOpcode)
            continue;
        const auto* raw = reinterpret_cast<xcb_input_raw_button_press_event_t*>(event);
        switch (ge->event_type) {
        case XCB_INPUT_RAW_MOTION:
            // Motion counts only while the base class is tracking; of a run, only the last time is
            // kept.
            if (isTracking()) {
                motionPending = true;
                motionTime = raw->time;
            }
            break;
        case XCB_INPUT_RAW_BUTTON_PRESS:
        case XCB_INPUT_RAW_BUTTON_RELEASE: {
            // Only the logical left button is reported: with a map that swaps 1 and 3, physical
            // button 3 is the one taken.
            if (logicalButton(raw->detail) != 1)
                break;
            std::optional<Pointer> pointer = flushMotion();
            // With no motion pending, the button event gets a pointer query of its own.
            if (!pointer && m_conn)
                pointer = queryPointer(raw->time);
            if (!pointer)
                break;
            // The button's own time replaces the motion time that a shared query carries.
            pointer->event.time = raw->time;
            if (ge->event_type == XCB_INPUT_RAW_BUTTON_PRESS)
                leftPressed(pointer->event, isOwnWindow(pointer->child));
            else
                leftReleased(pointer->event);
            break;
        }
        default:
            break;
        }
    }
    // A run of motion at the end of the batch is reported once, after all the other events.
    flushMotion();
}
