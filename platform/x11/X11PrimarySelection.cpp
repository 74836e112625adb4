/*
 * Reads the text of the PRIMARY selection on a connection of its own, one request at a time.
 * XFIXES owner-change events record when PRIMARY last got an owner, so a read answers with text
 * only if the selection was set at or after its `since`. Requests wait in m_requests. startNext
 * converts the front one to UTF8_STRING, falling back to STRING, into one of four rotating
 * properties on a hidden window, and the text is then taken whole or in INCR pieces up to
 * kMaximumBytes. finish removes a request, queues its callback and starts the next; a deadline
 * timer finishes any request left unanswered.
 */
#include "platform/x11/X11PrimarySelection.h"

#include "platform/x11/X11Connection.h"

#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>

Q_LOGGING_CATEGORY(lcPrimary, "vexo.selection", QtInfoMsg)

X11PrimarySelection::X11PrimarySelection(QObject* parent) : PrimarySelection(parent)
{
    // Owner changes count from now on, so the watch begins at once.
    connect();
}

X11PrimarySelection::~X11PrimarySelection()
{
    disconnect();
}

bool X11PrimarySelection::connect()
{
    // An open connection is kept; a broken one is torn down before a new one is opened.
    if (X11Connection::isOpen(m_conn.get()))
        return true;
    disconnect();
    const xcb_query_extension_reply_t* xfixes = nullptr;
    auto conn = X11Connection::openWith(&xcb_xfixes_id, "XFIXES", lcPrimary(), &xfixes);
    if (!conn)
        return false;
    xcb_connection_t* c = conn->get();
    // XFIXES requests need the version negotiated first; the reply is only waited for and then
    // freed.
    std::free(xcb_xfixes_query_version_reply(
        c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
    m_xfixesEvent = xfixes->first_event;
    m_utf8 = X11Connection::internAtom(c, "UTF8_STRING");
    m_incr = X11Connection::internAtom(c, "INCR");
    // The four properties are used in turn, so an answer to an abandoned read usually lands on a
    // property other than the current transfer's.
    for (int i = 0; i < 4; ++i)
        m_properties[i] =
            X11Connection::internAtom(c, QByteArray("VEXO_PRIMARY_" + QByteArray::number(i)).constData());

    // A 1x1 input-only window off screen; the values follow the mask bits in order:
    // override-redirect on, then PropertyNotify, which INCR transfers rely on.
    m_window = xcb_generate_id(c);
    const uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, conn->root(), -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_xfixes_select_selection_input(c, m_window, XCB_ATOM_PRIMARY,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(c);
    m_conn = std::move(conn);
    // A fresh connection has seen no owner change, so wasSetSince is false for any nonzero `since`
    // until one arrives.
    m_changeSeen = false;
    m_notifier = m_conn->readNotifier(this, [this] { readEvents(); });
    return true;
}

void X11PrimarySelection::disconnect()
{
    // The notifier goes before the connection so no read runs on a closed socket.
    m_notifier.reset();
    m_conn.reset();
    m_window = XCB_NONE;
    // Queued requests are kept; Idle lets startNext begin again.
    m_stage = Stage::Idle;
}

void X11PrimarySelection::readText(quint32 since, Callback callback)
{
    Request request;
    request.id = m_nextId++;
    request.since = since;
    request.callback = std::move(callback);
    request.deadline = new QTimer(this);
    request.deadline->setSingleShot(true);
    const quint64 id = request.id;
    // The request is found by id, not position: the queue shifts, and a request already finished
    // is simply not found.
    QObject::connect(request.deadline, &QTimer::timeout, this, [this, id]() {
        qCInfo(lcPrimary) << "the owner of PRIMARY did not answer within a second";
        finish(id, QString());
    });
    request.deadline->start(kAnswerTimeoutMs);
    m_requests.append(std::move(request));
    // Only a request arriving at an empty queue starts at once; later ones are started by finish.
    if (m_requests.size() == 1)
        startNext();
}

void X11PrimarySelection::startNext()
{
    if (m_requests.isEmpty() || m_stage != Stage::Idle)
        return;
    if (!connect()) {
        const quint64 id = m_requests.first().id;
        // Answered from the event loop, as every read is.
        QTimer::singleShot(0, this, [this, id]() { finish(id, QString()); });
        return;
    }
    // Deleting the property first keeps stale contents from being read as the answer.
    m_property = m_properties[m_nextProperty];
    m_nextProperty = (m_nextProperty + 1) % 4;
    m_data.clear();
    m_dataType = XCB_NONE;
    xcb_delete_property(m_conn->get(), m_window, m_property);
    convert(m_utf8);
}

void X11PrimarySelection::convert(xcb_atom_t target)
{
    m_stage = Stage::Converting;
    m_target = target;
    xcb_convert_selection(m_conn->get(), m_window, XCB_ATOM_PRIMARY, target, m_property, XCB_CURRENT_TIME);
    xcb_flush(m_conn->get());
}

void X11PrimarySelection::finish(quint64 id, const QString& text)
{
    const qsizetype at = [&]() {
        for (qsizetype i = 0; i < m_requests.size(); ++i)
            if (m_requests.at(i).id == id)
                return i;
        return qsizetype(-1);
    }();
    if (at < 0)
        return;
    Request request = m_requests.takeAt(at);
    request.deadline->deleteLater();
    // Only the front request can have a transfer under way.
    if (at == 0) {
        // A transfer still under way is abandoned; its late events are dropped.
        m_stage = Stage::Idle;
        m_property = XCB_NONE;
        m_data.clear();
    }
    Callback callback = std::move(request.callback);
    // An empty text is passed on as a null QString.
    const QString answer = text.isEmpty() ? QString() : text;
    // Queued, so a callback never runs inside finish or re-enters the queue while it changes.
    QMetaObject::invokeMethod(
        this, [callback, answer]() { callback(answer); }, Qt::QueuedConnection);
    startNext();
}

bool X11PrimarySelection::wasSetSince(quint32 since) const
{
    // A `since` of 0 accepts any selection.
    if (since == 0)
        return true;
    // Server time wraps after 49 days.
    return m_changeSeen && qint32(m_changedAt - since) >= 0;
}

bool X11PrimarySelection::takeProperty(xcb_atom_t property, qsizetype limit, QByteArray* data,
                                       xcb_atom_t* type)
{
    xcb_connection_t* c = m_conn->get();
    // The length is counted in 32-bit units.
    const uint32_t units = uint32_t((std::max<qsizetype>(limit, 4) + 3) / 4);
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 1, m_window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, units), nullptr);
    if (!reply)
        return false;
    // The server deletes a property only once it has been read to its end.
    if (reply->bytes_after > 0)
        xcb_delete_property(c, m_window, property);
    *type = reply->type;
    const int length = xcb_get_property_value_length(reply);
    // Only 8-bit data is kept. An INCR reply (format 32) or an empty one is still accepted, and
    // any other format fails.
    if (reply->format == 8 || length == 0)
        *data = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                           std::min<qsizetype>(length, limit));
    else
        data->clear();
    const bool ok = reply->format == 8 || reply->type == m_incr || length == 0;
    std::free(reply);
    return ok;
}

void X11PrimarySelection::finishWithData(bool cut)
{
    QByteArray data = m_data;
    // STRING is Latin-1, one byte per character, so no sequence can be cut.
    if (cut && m_dataType != XCB_ATOM_STRING) {
        // A UTF-8 sequence the bound cut short is dropped, not shown as a broken one: back
        // over its continuation bytes to the byte that begins it.
        qsizetype lead = data.size() - 1;
        // At most three continuation bytes are stepped over. If the data ends in the first two
        // bytes of a three-byte sequence, lead stops on its first byte, and 2 < 3 truncates both.
        while (lead > 0 && lead > data.size() - 4 && (uchar(data.at(lead)) & 0xc0) == 0x80)
            --lead;
        if (lead >= 0) {
            const uchar first = uchar(data.at(lead));
            const qsizetype length = first >= 0xf0 ? 4 : first >= 0xe0 ? 3 : first >= 0xc0 ? 2 : 1;
            if (data.size() - lead < length)
                data.truncate(lead);
        }
    }
    if (cut)
        qCInfo(lcPrimary) << "the selection is longer than" << kMaximumBytes
                          << "bytes; its beginning is read";
    const QString text = m_dataType == XCB_ATOM_STRING ? QString::fromLatin1(data) : QString::fromUtf8(data);
    // The owner check runs at answer time: text from an owner set before `since` is dropped.
    finish(m_requests.first().id, wasSetSince(m_requests.first().since) ? text : QString());
}

void X11PrimarySelection::readEvents()
{
    if (!m_conn)
        return;
    xcb_connection_t* c = m_conn->get();
    for (;;) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event)
            break;
        handleEvent(event);
        std::free(event);
        if (!m_conn)
            return;
    }
    // Once the events are drained, an error means the server is gone; finishing the front request
    // starts the next, which opens a new connection.
    if (xcb_connection_has_error(c)) {
        qCWarning(lcPrimary) << "connection to the X server lost";
        disconnect();
        if (!m_requests.isEmpty())
            finish(m_requests.first().id, QString());
    }
}

void X11PrimarySelection::handleEvent(const xcb_generic_event_t* event)
{
    // The high bit marks events sent by other clients; masking it accepts those too.
    const uint8_t type = event->response_type & 0x7f;
    if (type == m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto* change = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (change->selection != XCB_ATOM_PRIMARY)
            return;
        // An owner of None, a cleared selection, does not count as a new selection.
        if (change->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && change->owner != XCB_NONE) {
            m_changeSeen = true;
            m_changedAt = change->timestamp;
        }
        return;
    }
    if (type == XCB_SELECTION_NOTIFY)
        selectionNotified(reinterpret_cast<const xcb_selection_notify_event_t*>(event));
    else if (type == XCB_PROPERTY_NOTIFY)
        propertyNotified(reinterpret_cast<const xcb_property_notify_event_t*>(event));
}

void X11PrimarySelection::selectionNotified(const xcb_selection_notify_event_t* event)
{
    if (event->requestor != m_window || event->selection != XCB_ATOM_PRIMARY)
        return;
    // Property None is the owner's refusal; any other property must be the one this read asked on.
    const bool ours = m_stage == Stage::Converting && event->target == m_target &&
                      (event->property == m_property || event->property == XCB_NONE);
    if (!ours) {
        // The answer to a read that has been given up.
        if (event->property != XCB_NONE && event->property != m_property)
            xcb_delete_property(m_conn->get(), m_window, event->property);
        return;
    }
    const quint64 id = m_requests.first().id;
    if (event->property == XCB_NONE) {
        // No owner, or it cannot give UTF8_STRING.
        if (m_target == m_utf8) {
            convert(XCB_ATOM_STRING);
            return;
        }
        finish(id, QString());
        return;
    }
    QByteArray data;
    xcb_atom_t dataType = XCB_NONE;
    // One byte beyond the bound shows whether the text is longer.
    if (!takeProperty(m_property, kMaximumBytes + 1, &data, &dataType)) {
        finish(id, QString());
        return;
    }
    // takeProperty read the INCR property to its end, so the server deleted it.
    if (dataType == m_incr) {
        // The property is gone, which asks the owner for the first piece.
        m_stage = Stage::Incremental;
        xcb_flush(m_conn->get());
        return;
    }
    m_dataType = dataType;
    m_data = data.left(kMaximumBytes);
    finishWithData(data.size() > kMaximumBytes);
}

void X11PrimarySelection::propertyNotified(const xcb_property_notify_event_t* event)
{
    // Deletions, including those from this object's own reads, are ignored.
    if (event->window != m_window || event->state != XCB_PROPERTY_NEW_VALUE)
        return;
    if (m_stage != Stage::Incremental || event->atom != m_property) {
        // A piece of a given-up transfer: taking it lets the owner finish.
        if (event->atom != m_property || m_stage == Stage::Idle)
            xcb_delete_property(m_conn->get(), m_window, event->atom);
        xcb_flush(m_conn->get());
        return;
    }
    const quint64 id = m_requests.first().id;
    QByteArray piece;
    xcb_atom_t pieceType = XCB_NONE;
    // One byte more than the bound tells that the text goes on.
    if (!takeProperty(m_property, kMaximumBytes + 1 - m_data.size(), &piece, &pieceType)) {
        finish(id, QString());
        return;
    }
    xcb_flush(m_conn->get());
    // An empty piece is the end of an INCR transfer.
    if (!piece.isEmpty()) {
        m_data += piece;
        m_dataType = pieceType;
        // The piece's property is already deleted, which asks the owner for the next one.
        if (m_data.size() <= kMaximumBytes)
            return;
        // The rest is not asked for: the transfer is given up, and its later pieces are
        // taken and dropped so that the owner can finish.
        m_data.truncate(kMaximumBytes);
        finishWithData(true);
        return;
    }
    finishWithData(false);
}
