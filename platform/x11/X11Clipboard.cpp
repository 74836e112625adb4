#include "platform/x11/X11Clipboard.h"

#include "platform/x11/X11Connection.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMimeData>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>

Q_LOGGING_CATEGORY(lcClipboard, "vexo.clipboard", QtInfoMsg)
Q_DECLARE_LOGGING_CATEGORY(lcInsert)

namespace {

// The types Qt answers with the text of text/plain, the only ones it lists for it, and the
// one that names the text's charset, answered here: what a program that pastes text takes
// the text as.
constexpr const char* kTextTypes[] = {"UTF8_STRING", "STRING", "TEXT", "text/plain",
                                      "text/plain;charset=utf-8"};
constexpr const char kCharsetText[] = "text/plain;charset=utf-8";
// How long the paste window's program must ask nothing more after it was answered the
// text before the text counts as taken, or after it answered the ping from after the
// keystroke before it counts as having asked for nothing.
constexpr int kQuietMs = 50;
// How long a program that has got to an old keystroke at last may still ask for its paste
// (some ask from another process or a later turn of their loop).
constexpr int kLateAskMs = 2000;

// The window an event of the substructure of a window was reported to, and the window it
// is about: they share the first two window fields of every such event.
struct SubstructureEvent
{
    uint8_t response_type;
    uint8_t pad0;
    uint16_t sequence;
    xcb_window_t event;
    xcb_window_t window;
};

bool isSubstructureType(uint8_t type)
{
    switch (type) {
    case XCB_CREATE_NOTIFY:
    case XCB_DESTROY_NOTIFY:
    case XCB_UNMAP_NOTIFY:
    case XCB_MAP_NOTIFY:
    case XCB_REPARENT_NOTIFY:
    case XCB_CONFIGURE_NOTIFY:
    case XCB_GRAVITY_NOTIFY:
    case XCB_CIRCULATE_NOTIFY:
        return true;
    default:
        return false;
    }
}

// Qt's connection to the display; null on another platform.
xcb_connection_t* qtConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

X11Clipboard::X11Clipboard(QObject* parent) : Clipboard(parent), m_conn(qtConnection()), m_program(m_conn)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietMs);
    connect(&m_quiet, &QTimer::timeout, this, &X11Clipboard::quiet);
    if (!m_conn)
        return; // no X11 platform: nothing tells how the text is asked for
    const xcb_setup_t* setup = xcb_get_setup(m_conn);
    if (xcb_setup_roots_length(setup) == 1)
        m_onlyRoot = xcb_setup_roots_iterator(setup).data->root;
    m_clipboard = X11Connection::internAtom(m_conn, "CLIPBOARD");
    m_targets = X11Connection::internAtom(m_conn, "TARGETS");
    m_protocols = X11Connection::internAtom(m_conn, "WM_PROTOCOLS");
    m_ping = X11Connection::internAtom(m_conn, "_NET_WM_PING");
    m_checkProperty = X11Connection::internAtom(m_conn, "VEXO_CLIPBOARD_CHECK");
    m_multiple = X11Connection::internAtom(m_conn, "MULTIPLE");
    m_timestamp = X11Connection::internAtom(m_conn, "TIMESTAMP");
    m_utf8 = X11Connection::internAtom(m_conn, "UTF8_STRING");
    m_charsetText = X11Connection::internAtom(m_conn, kCharsetText);
    for (const char* name : kTextTypes) {
        const xcb_atom_t atom = X11Connection::internAtom(m_conn, name);
        if (atom != XCB_NONE)
            m_textTypes.push_back(atom);
    }
    if (m_clipboard == XCB_NONE || m_targets == XCB_NONE)
        return;
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_watching = true;
}

X11Clipboard::~X11Clipboard()
{
    if (m_watching && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    if (m_checkWindow && m_conn) {
        xcb_destroy_window(m_conn, m_checkWindow);
        xcb_flush(m_conn);
    }
}

QString X11Clipboard::text() const
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

void X11Clipboard::setText(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

void X11Clipboard::clear()
{
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
}

bool X11Clipboard::awaitPaste(quint64 window)
{
    // The program of the last paste has not got to its keystroke: when it does, it reads
    // it against the text set now.
    if (m_paste.posted && m_paste.awaiting && m_paste.pingWindow && !hasReachedPaste()) {
        const quint32 base = m_program.clientOf(m_paste.pingWindow);
        const Unreached unreached{base,
                                  m_paste.pingWindow,
                                  m_paste.pastePing,
                                  m_paste.caughtUp ? 1 : 2,
                                  QDeadlineTimer(QDeadlineTimer::Forever),
                                  false};
        const auto same = std::find_if(m_unreached.begin(), m_unreached.end(),
                                       [&](const Unreached& u) { return u.base == base; });
        if (same != m_unreached.end())
            *same = unreached;
        else
            m_unreached.push_back(unreached);
    }
    m_quiet.stop();
    m_paste = Paste();
    m_paste.generation = ++m_pastes;
    m_paste.awaiting = window != 0;
    m_paste.sinceSet.start();
    m_program.setWindow(m_watching ? xcb_window_t(window) : 0);
    if (!m_watching || !window || m_protocols == XCB_NONE || m_ping == XCB_NONE ||
        !answersPings(xcb_window_t(window)))
        return false;
    m_paste.pingWindow = xcb_window_t(window);
    // On the connection that set the owner, so the program reads the ping after the change.
    m_paste.ownerPing = ++m_serial;
    ping(m_paste.ownerPing);
    return true;
}

void X11Clipboard::pastePosted()
{
    m_paste.posted = true;
    // The keystroke's requests have been carried out by now: the ping comes after the keys.
    if (m_paste.pingWindow) {
        m_paste.pastePing = ++m_serial;
        ping(m_paste.pastePing);
    }
}

bool X11Clipboard::hasReachedPaste() const
{
    return !m_paste.pingWindow ||
           ((m_paste.pasteReached || m_paste.askedSincePaste) && !m_paste.takenPending);
}

bool X11Clipboard::answersPings(xcb_window_t window)
{
    const xcb_get_property_cookie_t protocolsCookie =
        xcb_get_property(m_conn, 0, window, m_protocols, XCB_ATOM_ATOM, 0, 64);
    // With one screen there is one root; else the window's own is asked for.
    xcb_window_t root = m_onlyRoot;
    std::optional<xcb_get_geometry_cookie_t> geometryCookie;
    if (root == XCB_NONE)
        geometryCookie = xcb_get_geometry(m_conn, window);
    bool pings = false;
    if (auto* reply = xcb_get_property_reply(m_conn, protocolsCookie, nullptr)) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int n = reply->format == 32 ? xcb_get_property_value_length(reply) / 4 : 0;
        pings = std::find(atoms, atoms + n, m_ping) != atoms + n;
        std::free(reply);
    }
    if (geometryCookie) {
        if (auto* reply = xcb_get_geometry_reply(m_conn, *geometryCookie, nullptr)) {
            root = reply->root;
            std::free(reply);
        }
    }
    if (!pings || root == XCB_NONE)
        return false;
    // The answers are sent to the root for the clients that watch its substructure. Qt
    // sets the mask of a root once, at start-up, so each root is looked at once.
    if (std::find(m_rootsWatched.begin(), m_rootsWatched.end(), root) != m_rootsWatched.end())
        return true;
    auto* attributes =
        xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, root), nullptr);
    if (!attributes)
        return false;
    const uint32_t mask = attributes->your_event_mask;
    std::free(attributes);
    if (!(mask & XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY)) {
        const uint32_t values[] = {mask | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
        xcb_change_window_attributes(m_conn, root, XCB_CW_EVENT_MASK, values);
        m_rootsSelected.push_back(root);
    }
    m_rootsWatched.push_back(root);
    return true;
}

void X11Clipboard::ping(quint32 serial)
{
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = m_paste.pingWindow;
    event.type = m_protocols;
    event.data.data32[0] = m_ping;
    // No time of a real event: the answers of the window manager's pings carry one.
    event.data.data32[1] = XCB_CURRENT_TIME;
    event.data.data32[2] = m_paste.pingWindow;
    event.data.data32[3] = serial;
    xcb_send_event(m_conn, 0, m_paste.pingWindow, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(m_conn);
}

bool X11Clipboard::isPingAnswer(const xcb_generic_event_t* event, xcb_window_t window, quint32* serial) const
{
    const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
    if (message->format != 32 || message->type != m_protocols || message->data.data32[0] != m_ping ||
        message->data.data32[1] != XCB_CURRENT_TIME || message->data.data32[2] != window)
        return false;
    *serial = message->data.data32[3];
    return true;
}

bool X11Clipboard::isRootSubstructureEvent(const xcb_generic_event_t* event) const
{
    if (m_rootsSelected.empty() || !isSubstructureType(event->response_type & 0x7f))
        return false;
    const auto* e = reinterpret_cast<const SubstructureEvent*>(event);
    return e->event != e->window &&
           std::find(m_rootsSelected.begin(), m_rootsSelected.end(), e->event) != m_rootsSelected.end();
}

void X11Clipboard::unreachedAnswered(const xcb_generic_event_t* event)
{
    const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
    if (message->format != 32 || message->type != m_protocols || message->data.data32[0] != m_ping ||
        message->data.data32[1] != XCB_CURRENT_TIME)
        return;
    const xcb_window_t pinged = message->data.data32[2];
    const quint32 serial = message->data.data32[3];
    for (Unreached& u : m_unreached) {
        if (m_program.clientOf(pinged) != u.base)
            continue;
        // Answers come in order: the one from after the keystroke, or the last one due;
        // after those, one to a ping sent since the newer text was set (the serials grow).
        const bool newer = serial ? serial > u.pastePing : !u.asksUntil.isForever() || pinged != u.window;
        if (u.asksUntil.isForever() &&
            (newer ||
             (pinged == u.window && (serial == u.pastePing || (serial == 0 && --u.answersDue == 0)))))
            u.asksUntil.setRemainingTime(kLateAskMs);
        u.readNewer = u.readNewer || newer;
    }
}

X11Clipboard::Origin X11Clipboard::originOf(xcb_window_t requestor, xcb_window_t oldWindow) const
{
    // A window inside the old one (a widget's own window) is part of it.
    for (xcb_window_t w = requestor; w != XCB_NONE;) {
        if (w == oldWindow)
            return Origin::OldWindow;
        auto* tree = xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, w), nullptr);
        w = tree && tree->parent != tree->root ? tree->parent : XCB_NONE;
        std::free(tree);
    }
    auto* attributes =
        xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, requestor), nullptr);
    const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                       attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
    std::free(attributes);
    return shown ? Origin::OtherWindow : Origin::NoWindow;
}

bool X11Clipboard::isUnreachedPaste(const xcb_selection_request_event_t* request)
{
    std::erase_if(m_unreached, [](const Unreached& u) { return u.asksUntil.hasExpired(); });
    const quint32 base = m_program.clientOf(request->requestor);
    const auto unreached = std::find_if(m_unreached.begin(), m_unreached.end(),
                                        [&](const Unreached& u) { return u.base == base; });
    // Only the text itself: the types offered it may know.
    if (unreached == m_unreached.end() || !isText(request->target))
        return false;
    // Once the window is gone, so may be its program, and its resource ids another's.
    auto* attributes = xcb_get_window_attributes_reply(
        m_conn, xcb_get_window_attributes(m_conn, unreached->window), nullptr);
    std::free(attributes);
    if (!attributes) {
        m_unreached.erase(unreached);
        return false;
    }
    // The old keystroke went to its window: another window asks for a keystroke of its own.
    // A request from a window that tells nothing is told by when it comes: once the program
    // has answered a ping sent after the newer text was set, and the keystroke of a newer
    // paste into it is out, it comes from that keystroke (the old one, read before, asked
    // for nothing). Else it is the old keystroke's.
    switch (originOf(request->requestor, unreached->window)) {
    case Origin::OldWindow:
        break;
    case Origin::OtherWindow:
        return false;
    case Origin::NoWindow:
        if (unreached->readNewer && m_paste.posted && m_paste.pingWindow &&
            m_program.clientOf(m_paste.pingWindow) == base) {
            m_unreached.erase(unreached);
            return false;
        }
        break;
    }
    m_unreached.erase(unreached);
    return true;
}

void X11Clipboard::notify(const xcb_selection_request_event_t* request, xcb_atom_t property)
{
    xcb_selection_notify_event_t notify = {};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request->time;
    notify.requestor = request->requestor;
    notify.selection = request->selection;
    notify.target = request->target;
    notify.property = property;
    xcb_send_event(m_conn, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
    xcb_flush(m_conn);
}

void X11Clipboard::refuse(const xcb_selection_request_event_t* request)
{
    notify(request, XCB_NONE);
}

bool X11Clipboard::answerBeforeQt(const xcb_selection_request_event_t* request)
{
    // What Qt answers as X11 has it: the lists of types, the time, several types at once.
    if (request->target == m_targets || request->target == m_multiple || request->target == m_timestamp)
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Not ours (any more): Qt refuses it.
    const QMimeData* data = clipboard->ownsClipboard() ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    if (!data)
        return false;
    if (data->hasText() && request->target == m_charsetText) {
        if (!sendUtf8(request, data->text().toUtf8()))
            refuse(request);
        return true;
    }
    if ((data->hasText() && isText(request->target)) ||
        data->formats().contains(QString::fromLatin1(atomName(request->target))))
        return false;
    refuse(request);
    return true;
}

bool X11Clipboard::sendUtf8(const xcb_selection_request_event_t* request, const QByteArray& utf8)
{
    // A text larger than one request carries is refused: the program asks for UTF8_STRING
    // then, which Qt hands over in parts.
    if (quint64(utf8.size()) + 1024 > quint64(xcb_get_maximum_request_length(m_conn)) * 4)
        return false;
    // A requestor of before ICCCM names no property: the type names it then.
    const xcb_atom_t property = request->property != XCB_NONE ? request->property : request->target;
    // Typed UTF8_STRING, which every toolkit reads as UTF-8 text (Tk reads a property of a
    // type it does not know as a list of numbers). A requestor gone meanwhile is no error of
    // ours.
    const xcb_void_cookie_t cookie =
        xcb_change_property_checked(m_conn, XCB_PROP_MODE_REPLACE, request->requestor, property, m_utf8, 8,
                                    uint32_t(utf8.size()), utf8.constData());
    xcb_discard_reply(m_conn, cookie.sequence);
    notify(request, property);
    return true;
}

QByteArray X11Clipboard::atomName(xcb_atom_t atom) const
{
    QByteArray name;
    if (auto* reply = xcb_get_atom_name_reply(m_conn, xcb_get_atom_name(m_conn, atom), nullptr)) {
        name = QByteArray(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
        std::free(reply);
    }
    return name;
}

void X11Clipboard::logRequest(const xcb_selection_request_event_t* request)
{
    QByteArray name = atomName(request->target);
    if (name.isEmpty())
        name = "?";
    qCDebug(lcClipboard).nospace().noquote()
        << "selection request " << name << " from 0x" << Qt::hex << request->requestor << Qt::dec << " at +"
        << m_paste.sinceSet.elapsed() << " ms" << (m_paste.posted ? ", after the keystroke" : "");
}

bool X11Clipboard::isText(xcb_atom_t target) const
{
    return std::find(m_textTypes.begin(), m_textTypes.end(), target) != m_textTypes.end();
}

bool X11Clipboard::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_CLIENT_MESSAGE) {
        unreachedAnswered(event);
        quint32 serial = 0;
        if (m_paste.pingWindow && isPingAnswer(event, m_paste.pingWindow, &serial))
            afterQt([this, serial] { pingAnswered(serial); });
        return false;
    }
    // What only the answers to pings were selected for.
    if (isRootSubstructureEvent(event))
        return true;
    if (type == XCB_SELECTION_NOTIFY) {
        // The answer to the check of a helper of the program: ours, not Qt's.
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        if (!m_checkWindow || notify->requestor != m_checkWindow)
            return false;
        const quint32 serial = notify->time;
        afterQt([this, serial] { helperAnswered(serial); });
        return true;
    }
    if (type != XCB_SELECTION_REQUEST)
        return false;
    const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
    if (request->selection != m_clipboard)
        return false;
    if (lcClipboard().isDebugEnabled())
        logRequest(request);
    if (!m_unreached.empty() && isUnreachedPaste(request)) {
        qCInfo(lcInsert) << "a window got to an old paste keystroke after a newer text was set;"
                         << "it does not get the newer text";
        refuse(request);
        return true;
    }
    const bool answered = answerBeforeQt(request);
    if (!m_paste.awaiting || !m_program.actsFor(request->requestor))
        return answered;
    // Before the keystroke only the question for the types matters; after it, whatever
    // the program asks starts the quiet time again, and a text type it is answered makes
    // the paste.
    if (!m_paste.posted) {
        if (request->target == m_targets) {
            if (m_program.isOwnClient(request->requestor)) {
                m_paste.typesAsked = true;
                afterQt([this] { typesAsked(); });
            } else if (!m_paste.helperAsked) {
                m_paste.helperAsked = true;
                const xcb_window_t helper = request->requestor;
                afterQt([this, helper] { checkHelper(helper); });
            }
        }
    } else {
        m_paste.askedSincePaste = true;
        const bool text = isText(request->target);
        const bool byHelper = !m_program.isOwnClient(request->requestor);
        afterQt([this, text, byHelper] { askedAfterPaste(text, byHelper); });
    }
    return answered;
}

void X11Clipboard::afterQt(std::function<void()> handle)
{
    // Queued, so that it runs once Qt has answered the request, in the order the events
    // came; dropped when another paste is awaited by then.
    QMetaObject::invokeMethod(
        this,
        [this, handle = std::move(handle), generation = m_paste.generation] {
            if (generation == m_paste.generation && m_paste.awaiting)
                handle();
        },
        Qt::QueuedConnection);
}

void X11Clipboard::pingAnswered(quint32 serial)
{
    // A program that does not hand back the whole message answers its pings in order.
    if (serial == 0) {
        if (!m_paste.caughtUp || !m_paste.pastePing)
            serial = m_paste.ownerPing;
        else
            serial = m_paste.pasteReached && m_paste.takenPing ? m_paste.takenPing : m_paste.pastePing;
    }
    if (serial == m_paste.ownerPing) {
        m_paste.caughtUp = true;
        maybeReady();
    } else if (serial && serial == m_paste.pastePing && !m_paste.pasteReached) {
        m_paste.caughtUp = true;
        m_paste.pasteReached = true;
        // A program may answer the ping it read after the keys a moment before it asks for
        // what the keys wanted (a request made in the next turn of its loop, or of another
        // of its clients): it has taken nothing only once it asks nothing for a while.
        if (!m_paste.askedSincePaste)
            m_quiet.start();
    } else if (serial && serial == m_paste.takenPing && m_paste.takenPending) {
        m_paste.takenPending = false;
        if (!m_quiet.isActive())
            quiet();
    }
}

void X11Clipboard::typesAsked()
{
    if (m_paste.posted)
        return;
    // The answer must reach the program before the keystroke does, which comes on a
    // connection of its own: the server has taken the answer once it has answered this.
    std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
    m_paste.typesDone = true;
    maybeReady();
}

void X11Clipboard::checkHelper(xcb_window_t helper)
{
    if (m_paste.posted)
        return;
    // Another client of the program (Wine's clipboard) reads the answer on its own time,
    // in order with its other events: once it has answered a selection request sent
    // after Qt's answer, it has dealt with the owner change.
    if (!m_checkWindow) {
        const xcb_window_t root =
            m_onlyRoot != XCB_NONE ? m_onlyRoot : xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        m_checkWindow = xcb_generate_id(m_conn);
        xcb_create_window(m_conn, 0, m_checkWindow, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    m_paste.checkSerial = ++m_serial;
    xcb_selection_request_event_t check = {};
    check.response_type = XCB_SELECTION_REQUEST;
    // Handed back in the answer.
    check.time = m_paste.checkSerial;
    check.owner = helper;
    check.requestor = m_checkWindow;
    check.selection = m_clipboard;
    check.target = m_targets;
    check.property = m_checkProperty;
    xcb_send_event(m_conn, 0, helper, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&check));
    xcb_flush(m_conn);
}

void X11Clipboard::helperAnswered(quint32 serial)
{
    if (m_paste.helperDone || (serial != 0 && serial != m_paste.checkSerial))
        return;
    m_paste.helperDone = true;
    maybeReady();
}

void X11Clipboard::maybeReady()
{
    if (m_paste.posted || m_paste.ready)
        return;
    // A program that answers pings is ready once it has read the owner change and knows
    // the types it asked for then; one that does not, once it has asked for them. Wine's
    // programs paste what Wine's clipboard holds: it must have taken in the new types
    // (however long a loaded machine takes for that, up to the inserter's bound), or the
    // program pastes the text before.
    const bool typesKnown =
        (!m_paste.typesAsked || m_paste.typesDone) && (!m_paste.helperAsked || m_paste.helperDone);
    const bool ready = m_paste.pingWindow ? m_paste.caughtUp && typesKnown &&
                                                (!m_program.runsUnderWine() || m_paste.helperDone)
                                          : (m_paste.typesAsked || m_paste.helperAsked) && typesKnown;
    if (!ready)
        return;
    m_paste.ready = true;
    Q_EMIT readyForPaste();
}

void X11Clipboard::askedAfterPaste(bool text, bool byHelper)
{
    m_paste.textAnswered = m_paste.textAnswered || text;
    m_quiet.start();
    // Wine's program has the text once its clipboard has it, but keeps Wine's clipboard
    // open until it is done with the paste; Wine's clipboard takes in no change of owner
    // meanwhile, and the program would paste this text again for the next. It answers
    // pings once it is back in its event loop.
    if (text && byHelper && m_paste.pingWindow && !m_paste.takenPing) {
        m_paste.takenPing = ++m_serial;
        m_paste.takenPending = true;
        ping(m_paste.takenPing);
    }
}

void X11Clipboard::quiet()
{
    if (!m_paste.posted)
        return;
    if (m_paste.textAnswered && !m_paste.takenPending) {
        m_paste.awaiting = false;
        m_program.setWindow(0);
        m_paste.pingWindow = 0;
        Q_EMIT textFetched();
    } else if (m_paste.pasteReached && !m_paste.askedSincePaste) {
        Q_EMIT pasteReached();
    }
}
