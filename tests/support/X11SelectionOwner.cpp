/*
 * Plays a second X client that owns PRIMARY and CLIPBOARD for tests, on a connection and window of
 * its own. The constructor interns the atoms and maps the window. pump is run by the socket
 * notifier and from inside the waits, and it reads every queued event: button events turn a drag
 * into PRIMARY ownership, a SelectionRequest goes to answerRequest, and a PropertyNotify either
 * hands the server time to serverTime or drives the next INCR piece through sendPiece. selectNow,
 * ownClipboard and a drag set the ownership flags and times that answerRequest reads back, and a
 * SelectionClear drops them.
 */
#include "support/X11SelectionOwner.h"

#include "platform/x11/X11Connection.h"
#include "support/Wait.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

X11SelectionOwner::X11SelectionOwner(const QRect& geometry)
    : m_conn(std::make_unique<X11Connection>()), m_geometry(geometry)
{
    // Without a connection the window and every atom stay 0 and no notifier is made, so isValid
    // reports false.
    if (!m_conn->isValid())
        return;
    xcb_connection_t* c = m_conn->get();
    m_clipboard = X11Connection::internAtom(c, "CLIPBOARD");
    m_utf8 = X11Connection::internAtom(c, "UTF8_STRING");
    m_targets = X11Connection::internAtom(c, "TARGETS");
    m_timestamp = X11Connection::internAtom(c, "TIMESTAMP");
    m_incr = X11Connection::internAtom(c, "INCR");
    // A property of its own on its window, changed only to learn the server time (see serverTime).
    m_clock = X11Connection::internAtom(c, "VEXO_OWNER_CLOCK");
    m_window = xcb_generate_id(c);
    const uint32_t values[] = {0xf4f4f4, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                             XCB_EVENT_MASK_BUTTON_1_MOTION | XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, m_conn->root(), int16_t(geometry.x()),
                      int16_t(geometry.y()), uint16_t(geometry.width()), uint16_t(geometry.height()), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const char name[] = "selection owner";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof(name) - 1, name);
    xcb_map_window(c, m_window);
    // A round trip: once the reply is back, the server has processed the window's creation and
    // mapping, so the window exists before the constructor returns.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    // Each time the connection's socket becomes readable the event loop runs pump, so requests are
    // answered without the test calling anything.
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this]() { pump(); });
}

X11SelectionOwner::~X11SelectionOwner() = default;

bool X11SelectionOwner::isValid() const
{
    // Interning can fail and give 0, so the UTF8_STRING and INCR atoms the answers need are
    // checked along with the window.
    return m_conn->isValid() && m_window && m_utf8 && m_incr;
}

quint32 X11SelectionOwner::serverTime()
{
    // A property change comes back with the server's time.
    xcb_connection_t* c = m_conn->get();
    // Cleared first so that only the PropertyNotify for this change can end the wait.
    m_clockTime.reset();
    // Appending zero bytes leaves the property's value as it is, but the server still sends a
    // PropertyNotify stamped with its current time, which pump stores in m_clockTime.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, m_window, m_clock, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c);
    waitUntil(
        [&] {
            pump();
            return m_clockTime.has_value();
        },
        5000);
    // 0 when no notice arrived within the 5000 ms limit.
    return m_clockTime.value_or(0);
}

quint32 X11SelectionOwner::selectNow()
{
    // PRIMARY is taken with a real server time rather than CurrentTime, so a TIMESTAMP request has
    // a known value to answer.
    const quint32 time = serverTime();
    xcb_set_selection_owner(m_conn->get(), m_window, XCB_ATOM_PRIMARY, time);
    xcb_flush(m_conn->get());
    m_ownsPrimary = true;
    m_primaryTime = time;
    return time;
}

void X11SelectionOwner::clearPrimary()
{
    // The round trip makes the release take effect before returning, and the flag is cleared at
    // once rather than waiting for pump to see the SelectionClear.
    xcb_set_selection_owner(m_conn->get(), XCB_NONE, XCB_ATOM_PRIMARY, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(m_conn->get(), xcb_get_input_focus(m_conn->get()), nullptr));
    m_ownsPrimary = false;
}

void X11SelectionOwner::ownClipboard(const QByteArray& bytes)
{
    // The bytes are stored before ownership is taken, so a request that arrives right after it is
    // answered with them.
    m_clipboardBytes = bytes;
    m_clipboardTime = serverTime();
    xcb_set_selection_owner(m_conn->get(), m_window, m_clipboard, m_clipboardTime);
    // The round trip means another client asking the server for the owner already sees this
    // window.
    std::free(xcb_get_input_focus_reply(m_conn->get(), xcb_get_input_focus(m_conn->get()), nullptr));
    m_ownsClipboard = true;
}

quint32 X11SelectionOwner::ownerOf(const char* selection) const
{
    xcb_connection_t* c = m_conn->get();
    // PRIMARY is a predefined atom; any other name is interned on this connection.
    const xcb_atom_t a = std::strcmp(selection, "PRIMARY") == 0 ? xcb_atom_t(XCB_ATOM_PRIMARY)
                                                                : X11Connection::internAtom(c, selection);
    auto* reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, a), nullptr);
    // 0 both when the reply failed and when the selection has no owner (None).
    const quint32 owner = reply ? reply->owner : 0;
    std::free(reply);
    return owner;
}

std::optional<QByteArray> X11SelectionOwner::fetch(const char* selection, int timeoutMs)
{
    // A second connection plays the requestor, while pump below keeps this owner answering on
    // m_conn.
    X11Connection other;
    if (!other.isValid())
        return std::nullopt;
    xcb_connection_t* c = other.get();
    const xcb_atom_t a = std::strcmp(selection, "PRIMARY") == 0 ? xcb_atom_t(XCB_ATOM_PRIMARY)
                                                                : X11Connection::internAtom(c, selection);
    const xcb_atom_t utf8 = X11Connection::internAtom(c, "UTF8_STRING");
    const xcb_atom_t property = X11Connection::internAtom(c, "VEXO_FETCHED");
    const xcb_window_t window = xcb_generate_id(c);
    // An input-only 1x1 window placed off screen, there only to give the answer a property to land
    // in.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, other.root(), -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    // It always asks for UTF8_STRING, into VEXO_FETCHED, with CurrentTime.
    xcb_convert_selection(c, window, a, utf8, property, XCB_CURRENT_TIME);
    xcb_flush(c);
    std::optional<QByteArray> bytes;
    bool answered = false;
    waitUntil(
        [&] {
            pump();
            // Masking off the top bit also matches a SelectionNotify that an owner sent with
            // SendEvent, which arrives with that bit set.
            while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
                if ((e->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
                    answered = true;
                    const auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(e);
                    // None means the owner refused; the wait still ends, with no bytes.
                    if (n->property != XCB_NONE) {
                        auto* reply = xcb_get_property_reply(
                            c,
                            xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 24),
                            nullptr);
                        // The property is deleted as it is read, and its length is in 4-byte
                        // units. Only a value typed UTF8_STRING counts, so an INCR or STRING
                        // answer ends the wait with no bytes.
                        if (reply && reply->type == utf8)
                            bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                                               xcb_get_property_value_length(reply));
                        std::free(reply);
                    }
                }
                std::free(e);
            }
            // The first SelectionNotify ends the wait, whatever it said; without one the result
            // stays empty after timeoutMs.
            return answered;
        },
        timeoutMs);
    return bytes;
}

void X11SelectionOwner::pump()
{
    if (!m_conn->isValid())
        return;
    xcb_connection_t* c = m_conn->get();
    // Flushes first so that requests queued by callers go out even when no event is waiting.
    xcb_flush(c);
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
        switch (e->response_type & 0x7f) {
        case XCB_BUTTON_PRESS:
            // Only button 1 starts a drag, and a new press forgets any motion seen before it.
            if (reinterpret_cast<xcb_button_press_event_t*>(e)->detail == 1) {
                m_pressed = true;
                m_moved = false;
            }
            break;
        case XCB_MOTION_NOTIFY:
            // Motion only counts while a button-1 press is held. Example: press then release gives
            // nothing, while press, motion, release takes PRIMARY and raises m_selections to 1.
            m_moved = m_moved || m_pressed;
            break;
        case XCB_BUTTON_RELEASE: {
            const auto* release = reinterpret_cast<xcb_button_release_event_t*>(e);
            if (release->detail != 1 || !m_pressed)
                break;
            m_pressed = false;
            if (!m_moved)
                break;
            // As a terminal does: the selection is taken with the release's time.
            xcb_set_selection_owner(c, m_window, XCB_ATOM_PRIMARY, release->time);
            xcb_flush(c);
            m_ownsPrimary = true;
            m_primaryTime = release->time;
            ++m_selections;
            break;
        }
        case XCB_SELECTION_CLEAR: {
            const auto* clear = reinterpret_cast<xcb_selection_clear_event_t*>(e);
            // Another client took the selection, or clearPrimary gave it up; requests for it are
            // refused from now on.
            if (clear->selection == XCB_ATOM_PRIMARY)
                m_ownsPrimary = false;
            else if (clear->selection == m_clipboard)
                m_ownsClipboard = false;
            break;
        }
        case XCB_SELECTION_REQUEST:
            answerRequest(e);
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
            // The clock notice is for serverTime. Any other property change is checked for an INCR
            // requestor deleting the piece it has read.
            if (p->window == m_window && p->atom == m_clock)
                m_clockTime = p->time;
            else if (!m_incrDone && p->window == m_incrRequestor && p->atom == m_incrProperty &&
                     p->state == XCB_PROPERTY_DELETE)
                sendPiece();
            break;
        }
        default:
            break;
        }
        std::free(e);
    }
    // Sends the answers and properties written while handling the batch.
    xcb_flush(c);
}

void X11SelectionOwner::answerRequest(const void* raw)
{
    const auto* request = static_cast<const xcb_selection_request_event_t*>(raw);
    xcb_connection_t* c = m_conn->get();
    // Owned means PRIMARY with m_ownsPrimary, or CLIPBOARD with m_ownsClipboard. Anything else,
    // and any target not handled below, gets a SelectionNotify whose property is None, which is a
    // refusal.
    const bool primary = request->selection == XCB_ATOM_PRIMARY;
    const bool owned = primary ? m_ownsPrimary : (request->selection == m_clipboard && m_ownsClipboard);
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request->time;
    notify.requestor = request->requestor;
    notify.selection = request->selection;
    notify.target = request->target;
    notify.property = XCB_NONE;
    // A request with no property is answered in a property named after the target, as ICCCM
    // allows.
    const xcb_atom_t property = request->property == XCB_NONE ? request->target : request->property;
    // PRIMARY serves m_text encoded as UTF-8; CLIPBOARD serves its stored bytes as they are.
    const QByteArray bytes = primary ? m_text.toUtf8() : m_clipboardBytes;
    if (owned && request->target == m_targets) {
        // Four 32-bit atoms, typed ATOM.
        const xcb_atom_t targets[] = {m_targets, m_timestamp, m_utf8, XCB_ATOM_STRING};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32, 4,
                            targets);
        notify.property = property;
    } else if (owned && request->target == m_timestamp) {
        // The time each selection was taken with, as one 32-bit INTEGER.
        const uint32_t time = primary ? m_primaryTime : m_clipboardTime;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_INTEGER, 32, 1,
                            &time);
        notify.property = property;
    } else if (owned && (request->target == m_utf8 || request->target == XCB_ATOM_STRING)) {
        if (primary) {
            // Counted before the answer mode is applied, so ignored and refused requests count
            // too.
            ++m_primaryRequests;
            if (m_answer == Answer::Never)
                return;
            // StringOnly leaves the property None for UTF8_STRING, a refusal after which the
            // requestor can ask again for STRING.
            if (m_answer == Answer::StringOnly && request->target == m_utf8) {
                // Refused: the requestor asks again for STRING.
            } else if (request->target == XCB_ATOM_STRING) {
                // STRING carries Latin-1, so characters outside it are not kept.
                const QByteArray latin1 = m_text.toLatin1();
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_STRING,
                                    8, uint32_t(latin1.size()), latin1.constData());
                notify.property = property;
            } else if (m_answer == Answer::Incremental) {
                // The size first; the pieces follow as the requestor deletes the property.
                const uint32_t size = uint32_t(bytes.size());
                const uint32_t mask[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
                // Event masks are kept per client, so selecting PropertyChange on the requestor's
                // window lets this client see the deletions without touching the requestor's own
                // mask.
                xcb_change_window_attributes(c, request->requestor, XCB_CW_EVENT_MASK, mask);
                // The INCR-typed property holds the total size as one 32-bit value, and the
                // requestor deleting it starts the pieces.
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, m_incr, 32, 1,
                                    &size);
                // Only one transfer is tracked: a second INCR request replaces the first one's
                // state.
                m_incrRequestor = request->requestor;
                m_incrProperty = property;
                m_incrData = bytes;
                m_incrSent = 0;
                m_incrDone = false;
                notify.property = property;
            } else {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, m_utf8, 8,
                                    uint32_t(bytes.size()), bytes.constData());
                notify.property = property;
            }
        } else {
            // CLIPBOARD has none of PRIMARY's answer modes: both text targets get m_clipboardBytes
            // typed UTF8_STRING.
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, m_utf8, 8,
                                uint32_t(bytes.size()), bytes.constData());
            notify.property = property;
        }
    }
    // With an empty event mask and no propagation, the event goes to the client that created the
    // requestor window.
    xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(c);
}

void X11SelectionOwner::sendPiece()
{
    xcb_connection_t* c = m_conn->get();
    // mid past the end gives an empty array. Example: 10000 bytes in 4096-byte pieces go as 4096,
    // 4096 and 1808 bytes, then one empty piece.
    const QByteArray piece = m_incrData.mid(m_incrSent, m_pieceBytes);
    m_incrSent += piece.size();
    // The last piece is empty.
    if (piece.isEmpty())
        m_incrDone = true;
    // Each piece replaces the property that the requestor deleted to ask for it.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_incrRequestor, m_incrProperty, m_utf8, 8,
                        uint32_t(piece.size()), piece.constData());
    xcb_flush(c);
}
