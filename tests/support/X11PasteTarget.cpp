/*
 * Plays a pasting X application on a connection of its own, with habits set through Manners, so
 * tests can see what text a paste chord fetches from the CLIPBOARD owner and for which window. Key
 * presses matching the chord, decoded through an XKB keymap, queue a paste. pump() then takes one
 * paste at a time: after a delay it asks the owner for the text, first for an unoffered type when
 * told to, and records the answer with the window it belongs to. pump() runs from a socket
 * notifier and from the single-shot timer m_wake, and stall() pauses both. Keys that are neither
 * the chord nor a modifier are recorded as stray.
 */
#include "support/X11PasteTarget.h"

#include "platform/x11/X11Connection.h"

#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>
// xkb.h names a member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// The time between the refused question for a type nobody offers and the one for the text.
constexpr int kSecondAskMs = 150;
// How long an answer whose property is not there is waited for (Tk's time).
constexpr int kGiveUpMs = 5000;

} // namespace

// The plain target: no WM_CLASS and no dialog hints; the paste chord and focus mode keep their
// in-class initial values.
X11PasteTarget::X11PasteTarget(int fetchDelayMs)
    : m_conn(std::make_unique<X11Connection>()), m_fetchDelayMs(fetchDelayMs)
{
    create({}, false, Dialog::None);
}

X11PasteTarget::X11PasteTarget(const QByteArray& instance, const QByteArray& className, Paste paste,
                               Focus focus, Dialog dialog, bool utf8Class)
    : m_conn(std::make_unique<X11Connection>()), m_paste(paste), m_focus(focus)
{
    // WM_CLASS is the instance followed by the class, each NUL-terminated; when both are empty the
    // property is not set.
    create(instance.isEmpty() && className.isEmpty() ? QByteArray() : instance + '\0' + className + '\0',
           utf8Class, dialog);
}

void X11PasteTarget::create(const QByteArray& wmClass, bool utf8Class, Dialog dialog)
{
    if (!m_conn->isValid())
        return;
    xcb_connection_t* c = m_conn->get();
    m_clipboard = X11Connection::internAtom(c, "CLIPBOARD");
    m_utf8 = X11Connection::internAtom(c, "UTF8_STRING");
    m_targets = X11Connection::internAtom(c, "TARGETS");
    // A type no owner offers, asked first when asksUnofferedFirst is set, so tests can see how the
    // refusal is handled.
    m_unoffered = X11Connection::internAtom(c, "application/x-vexo-nobody-offers-this");
    m_charsetText = X11Connection::internAtom(c, "text/plain;charset=utf-8");
    m_property = X11Connection::internAtom(c, "VEXO_PASTE_TARGET");
    m_protocols = X11Connection::internAtom(c, "WM_PROTOCOLS");
    m_ping = X11Connection::internAtom(c, "_NET_WM_PING");

    // The keyboard as an XKB-aware client sees it: events carry their group.
    uint8_t firstError = 0;
    // Without XKB, m_keymap stays null, so no key counts as a paste chord and isValid() is false.
    if (xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                    XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &m_xkbEvent,
                                    &firstError)) {
        m_device = xkb_x11_get_core_keyboard_device_id(c);
        m_context = xkb_context_new(
            xkb_context_flags(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
        const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
        const uint16_t parts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                               XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_KEY_ACTIONS;
        xcb_xkb_select_events_details_t details = {};
        details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
        details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
        // New-keyboard and map notices let pump() reread the keymap when the layout changes.
        xcb_xkb_select_events_aux(c, xcb_xkb_device_spec_t(m_device), events, 0, 0, parts, parts, &details);
        readMapping();
    }
    auto* fixes = xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr);
    std::free(fixes);
    // Without XFixes no owner changes are reported and isValid() is false.
    if (const auto* ext = xcb_get_extension_data(c, &xcb_xfixes_id); ext && ext->present)
        m_xfixesEvent = ext->first_event;

    const uint32_t values[] = {XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                               XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_window_t parent = m_conn->root();
    int16_t x = 20;
    // With Focus::Frame the client window is a child of a frame at (20,20) and sits at (0,0)
    // inside it; otherwise it is a top-level at (20,20).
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
    // Format 8, with the length counting both NULs.
    if (!wmClass.isEmpty())
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_CLASS,
                            utf8Class ? m_utf8 : xcb_atom_t(XCB_ATOM_STRING), 8, uint32_t(wmClass.size()),
                            wmClass.constData());
    if (dialog == Dialog::TransientFor) {
        // Transient for a main window of its own, as a terminal's preferences are.
        const xcb_window_t main = xcb_generate_id(c);
        // The main window is never mapped.
        xcb_create_window(c, XCB_COPY_FROM_PARENT, main, m_conn->root(), 400, 20, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW,
                            32, 1, &main);
    } else if (dialog == Dialog::WindowType) {
        const xcb_atom_t type = X11Connection::internAtom(c, "_NET_WM_WINDOW_TYPE");
        const xcb_atom_t dialogType = X11Connection::internAtom(c, "_NET_WM_WINDOW_TYPE_DIALOG");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, type, XCB_ATOM_ATOM, 32, 1, &dialogType);
    }
    if (m_focus == Focus::Child) {
        // A widget's window of the client's own, which takes the keys.
        m_focusWindow = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_focusWindow, m_window, 10, 10, 100, 50, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, values);
        xcb_map_window(c, m_focusWindow);
    }
    // m_focusWindow is where the focus is put and what is compared for m_window: the frame, the
    // child or the client window itself.
    if (m_focus == Focus::Client)
        m_focusWindow = m_window;
    const uint32_t propertyChanges[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    m_hidden = xcb_generate_id(c);
    // A 1x1 input-only window off screen. It is the requestor when asksFromAHiddenWindow is set,
    // and it selects property changes so it sees the answer's property being written.
    xcb_create_window(c, 0, m_hidden, m_conn->root(), -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, propertyChanges);
    // Mapped only after WM_CLASS and the dialog hints are set, since a window manager reads them
    // when the window is mapped.
    xcb_map_window(c, m_window);
    if (m_focus == Focus::Frame)
        xcb_map_window(c, m_focusWindow);
    focus();
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { pump(); });
    m_wake = std::make_unique<QTimer>();
    m_wake->setSingleShot(true);
    // The timer ends a stall, a wait for a property or a paste delay: it re-enables the notifier
    // and pumps once.
    QObject::connect(m_wake.get(), &QTimer::timeout, [this] {
        m_notifier->setEnabled(true);
        pump();
    });
}

X11PasteTarget::~X11PasteTarget()
{
    xkb_keymap_unref(m_keymap);
    xkb_context_unref(m_context);
}

bool X11PasteTarget::isValid() const
{
    // m_xfixesEvent is nonzero only when XFixes is present, and m_keymap is set only when the XKB
    // setup and a keymap read succeeded.
    return m_conn->isValid() && m_window && m_clipboard && m_utf8 && m_charsetText && m_keymap &&
           m_xfixesEvent;
}

void X11PasteTarget::focus()
{
    xcb_connection_t* c = m_conn->get();
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, m_focusWindow, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void X11PasteTarget::focusOn(quint32 window)
{
    xcb_connection_t* c = m_conn->get();
    // Focusing the client window means focusing its focus window, which is the frame or the child
    // where there is one.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window == m_window ? m_focusWindow : window,
                        XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void X11PasteTarget::setManners(const Manners& manners)
{
    m_manners = manners;
    xcb_connection_t* c = m_conn->get();
    // Owner-change events arrive only when watchesOwner is set; they reset m_targetsKnown and
    // trigger a TARGETS query.
    xcb_xfixes_select_selection_input(
        c, m_window, m_clipboard,
        manners.watchesOwner ? XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER : 0);
    // Every window of this client gets the WM_PROTOCOLS that match answersPings.
    setProtocols(m_window);
    for (const quint32 other : m_others)
        setProtocols(other);
    // A round trip, so the new settings are in force before the test goes on.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void X11PasteTarget::setProtocols(quint32 window)
{
    xcb_connection_t* c = m_conn->get();
    if (m_manners.answersPings) {
        const xcb_atom_t protocols[] = {m_ping};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, m_protocols, XCB_ATOM_ATOM, 32, 1, protocols);
    } else {
        xcb_delete_property(c, window, m_protocols);
    }
}

quint32 X11PasteTarget::openAnotherWindow()
{
    if (!m_conn->isValid())
        return 0;
    xcb_connection_t* c = m_conn->get();
    const uint32_t values[] = {XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                               XCB_EVENT_MASK_PROPERTY_CHANGE};
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, m_conn->root(), 360, 20, 300, 120, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, values);
    // Kept so that pastes and pings in this window are attributed to it, and so setManners()
    // updates it.
    m_others.push_back(window);
    setProtocols(window);
    xcb_map_window(c, window);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return window;
}

bool X11PasteTarget::isOwnWindow(quint32 window) const
{
    return window == m_window || std::find(m_others.begin(), m_others.end(), window) != m_others.end();
}

void X11PasteTarget::resume()
{
    // Nothing to do unless a stall is still running.
    if (m_stalled.hasExpired())
        return;
    m_stalled.setRemainingTime(0);
    m_wake->stop();
    m_notifier->setEnabled(true);
    pump();
}

void X11PasteTarget::stall(int ms)
{
    // pump() returns at once until this deadline passes.
    m_stalled.setRemainingTime(ms);
    // Nothing is read meanwhile: the notifier would only fire again and again.
    m_notifier->setEnabled(false);
    // When the timer fires, reading resumes with everything that queued meanwhile.
    m_wake->start(ms);
}

const QStringList& X11PasteTarget::received()
{
    pump();
    return m_received;
}

QStringList X11PasteTarget::receivedIn(quint32 window)
{
    pump();
    QStringList texts;
    // m_received and m_receivedWindows grow together, one entry per finished paste, so the same
    // index pairs a text with its window.
    for (int i = 0; i < m_received.size(); ++i) {
        if (m_receivedWindows.at(i) == window)
            texts << m_received.at(i);
    }
    return texts;
}

QStringList X11PasteTarget::strayKeys()
{
    pump();
    return m_stray;
}

void X11PasteTarget::ask(quint32 target, bool forText)
{
    m_transferring = true;
    m_askingText = forText;
    // ask() is only reached with a paste waiting, so m_pasteWindows is not empty; without the
    // hidden window, the requestor is the window of the oldest waiting paste.
    m_requestor = m_manners.asksFromAHiddenWindow ? m_hidden : m_pasteWindows.first();
    xcb_convert_selection(m_conn->get(), m_requestor, m_clipboard, target, m_property, XCB_CURRENT_TIME);
    xcb_flush(m_conn->get());
}

void X11PasteTarget::pump()
{
    // While stalled nothing is read, so events and keys pile up in the connection as they would
    // for a busy client.
    if (!m_stalled.hasExpired())
        return;
    xcb_connection_t* c = m_conn->get();
    // Flushed so that pending requests go out even when no event is queued.
    xcb_flush(c);
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
        const uint8_t type = e->response_type & 0x7f;
        if (type == XCB_KEY_PRESS) {
            const auto* k = reinterpret_cast<xcb_key_press_event_t*>(e);
            // The top-level window the key went to.
            const quint32 window = isOwnWindow(k->event) ? k->event : m_window;
            if (isPasteChord(k->detail, k->state)) {
                ++m_pastes;
                // The checks run in order. Without a TARGETS answer the paste is counted as dead.
                // Next, a paste read after the focus left its window is not queued. Otherwise it
                // is queued, unless neverAsks is set.
                if (m_manners.pastesOnlyAfterTargets && !m_targetsKnown) {
                    ++m_deadPastes;
                } else if (m_manners.pastesOnlyWhereTheFocusIs && !hasFocus(window)) {
                    // Read too late: the user is in another window now.
                } else if (!m_manners.neverAsks) {
                    m_pasteWindows << window;
                    ++m_waitingPastes;
                    // The delay is counted from this key only when no transfer is running;
                    // otherwise pasted() restarts it.
                    if (m_waitingPastes == 1 && !m_transferring)
                        m_sinceKey.start();
                }
            } else if (!isModifier(k->detail)) {
                // Written as the decimal keycode, a slash and the state in hex; for example
                // keycode 38 with Control (0x4) gives 38/4.
                m_stray << QStringLiteral("%1/%2").arg(k->detail).arg(k->state, 0, 16);
            }
        } else if (type == XCB_MAPPING_NOTIFY || (m_xkbEvent && type == m_xkbEvent)) {
            // As Xlib clients refresh their keyboard map on the notice, when they get to it.
            readMapping();
        } else if (m_xfixesEvent && type == m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            // A new owner: its types are not known until it answers.
            m_targetsKnown = false;
            // The TARGETS answer goes into a property of the same name on m_window; pump() keeps
            // only whether it came.
            xcb_convert_selection(c, m_window, m_clipboard, m_targets, m_targets, XCB_CURRENT_TIME);
        } else if (type == XCB_CLIENT_MESSAGE) {
            const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
            // A ping is a WM_PROTOCOLS client message whose first data word is _NET_WM_PING.
            if (m_manners.answersPings && m->type == m_protocols && m->data.data32[0] == m_ping &&
                isOwnWindow(m->window)) {
                // Handed back whole, to the root, as the window manager's protocol has it.
                xcb_client_message_event_t answer = *m;
                // Setting the plain type also clears the SendEvent bit the received copy carries.
                answer.response_type = XCB_CLIENT_MESSAGE;
                answer.window = m_conn->root();
                xcb_send_event(c, 0, m_conn->root(),
                               XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                               reinterpret_cast<const char*>(&answer));
                ++m_pingsAnswered;
            }
        } else if (type == XCB_SELECTION_NOTIFY) {
            const auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(e);
            if (n->target == m_targets) {
                // A refused TARGETS question (property XCB_NONE) leaves the types unknown, so
                // pastes under pastesOnlyAfterTargets stay dead.
                m_targetsKnown = n->property != XCB_NONE;
                if (n->property != XCB_NONE)
                    xcb_delete_property(c, n->requestor, n->property);
            } else if (m_transferring && !m_awaitedProperty && n->requestor == m_requestor) {
                // An answer is taken only while a transfer runs, only for its requestor, and not
                // while a property is already awaited.
                answered(n->target, n->property);
            }
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
            // The awaited property is taken up once the owner finally writes it.
            if (m_awaitedProperty && p->atom == m_awaitedProperty && p->state == XCB_PROPERTY_NEW_VALUE)
                answered(m_awaitedTarget, m_awaitedProperty);
        }
        std::free(e);
    }
    xcb_flush(c);
    // While a property is awaited, pump() returns early and wakes when m_giveUp runs out; after
    // that the wait is counted as run out and the answer treated as refused.
    if (m_awaitedProperty) {
        const qint64 left = m_giveUp.remainingTime();
        if (left > 0) {
            if (!m_wake->isActive())
                m_wake->start(int(left));
            return;
        }
        ++m_waitsOut;
        answered(m_awaitedTarget, XCB_NONE);
    }
    // One paste at a time, each after the target's own delay.
    if (m_transferring || m_waitingPastes == 0)
        return;
    const bool unofferedFirst = m_manners.asksUnofferedFirst && !m_unofferedAsked;
    // The wait before asking: m_fetchDelayMs for the first question, kSecondAskMs after the
    // unoffered one. For example, with 300 ms and 120 ms already elapsed, the timer is set for 180
    // ms.
    const qint64 due = (m_unofferedAsked ? kSecondAskMs : m_fetchDelayMs) - m_sinceKey.elapsed();
    if (due > 0) {
        // Asked when it is due, whether or not anything else arrives meanwhile.
        if (!m_wake->isActive())
            m_wake->start(int(due));
    } else if (unofferedFirst) {
        // Marked as asked, so the next question is for the text, due kSecondAskMs after answered()
        // restarts m_sinceKey.
        m_unofferedAsked = true;
        ask(m_manners.unofferedIsCharsetText ? m_charsetText : m_unoffered, false);
    } else {
        // The text question; answered() records its result and ends the paste.
        ask(m_manners.takesCharsetText ? m_charsetText : m_utf8, true);
    }
}

void X11PasteTarget::answered(quint32 target, quint32 property)
{
    xcb_connection_t* c = m_conn->get();
    std::optional<QByteArray> value;
    if (property != XCB_NONE) {
        // Read from the requestor with delete flag 1, up to 1<<20 32-bit units.
        auto* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 1, m_requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20), nullptr);
        if (reply && reply->type != XCB_NONE)
            value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        std::free(reply);
    }
    // With waitsForTheProperty, a property that was named but is missing is awaited once, for up
    // to kGiveUpMs; the answer that ends the wait is never awaited again.
    if (!value && property != XCB_NONE && m_manners.waitsForTheProperty && !m_awaitedProperty) {
        // Named but not there: the owner may still write it.
        m_awaitedProperty = property;
        m_awaitedTarget = target;
        m_giveUp.setRemainingTime(kGiveUpMs);
        return;
    }
    m_awaitedProperty = 0;
    // Only UTF8_STRING or the charset type count as text, so with unofferedIsCharsetText a value
    // answering the first question already completes the paste.
    const bool textType = target == m_utf8 || target == m_charsetText;
    if (value && textType) {
        pasted(QString::fromUtf8(*value));
    } else if (!m_askingText) {
        // The first question refused, whether or not the answer names a property: the
        // one for the text follows.
        m_transferring = false;
        m_sinceKey.start();
    } else {
        // A failed text question still ends the paste, with <refused> recorded in its place.
        pasted(QStringLiteral("<refused>"));
    }
}

void X11PasteTarget::pasted(const QString& text)
{
    m_received << text;
    // Each finished paste takes the oldest queued window, which pairs texts with windows in key
    // order.
    m_receivedWindows << m_pasteWindows.takeFirst();
    m_transferring = false;
    m_unofferedAsked = false;
    // The delay for the next waiting paste counts from now.
    if (--m_waitingPastes > 0)
        m_sinceKey.start();
}

void X11PasteTarget::readMapping()
{
    if (!m_context)
        return;
    xkb_keymap* keymap =
        xkb_x11_keymap_new_from_device(m_context, m_conn->get(), m_device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap)
        return;
    // The old keymap is released only after a new one has been compiled; on failure the old one
    // stays.
    xkb_keymap_unref(m_keymap);
    m_keymap = keymap;
}

bool X11PasteTarget::isPasteChord(quint8 keycode, quint16 state) const
{
    if (!m_keymap)
        return false;
    // The layout is in bits 13 and 14 of the state of an XKB-aware client's events.
    xkb_state* s = xkb_state_new(m_keymap);
    // Only the low eight bits of the state are the core modifiers; they are passed as depressed,
    // and the group as the locked layout.
    xkb_state_update_mask(s, state & 0xff, 0, 0, 0, 0, (state >> 13) & 3);
    const xkb_keysym_t sym = xkb_keysym_to_lower(xkb_state_key_get_one_sym(s, keycode));
    xkb_state_unref(s);
    const bool control = state & XCB_MOD_MASK_CONTROL;
    const bool shift = state & XCB_MOD_MASK_SHIFT;
    const bool others = state & (XCB_MOD_MASK_1 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5);
    const xkb_keysym_t letter = m_paste == Paste::ControlY ? XKB_KEY_y : XKB_KEY_v;
    // Mod1, Mod4 or Mod5 held rule out any chord, and Shift must match the chord exactly. For
    // example, Control+Shift+v fails ControlV but matches ControlShiftV, since the symbol is
    // lowered first.
    return control && !others && sym == letter && shift == (m_paste == Paste::ControlShiftV);
}

bool X11PasteTarget::hasFocus(quint32 window) const
{
    xcb_connection_t* c = m_conn->get();
    auto* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t focus = reply ? reply->focus : XCB_NONE;
    std::free(reply);
    // The client window's focus is judged on its focus window, as in focusOn().
    return focus == (window == m_window ? m_focusWindow : window);
}

bool X11PasteTarget::isModifier(quint8 keycode) const
{
    if (!m_keymap)
        return false;
    const xkb_keysym_t* syms = nullptr;
    // Level 0 of layout 0 decides, so a key counts as a modifier by its base symbol.
    if (xkb_keymap_key_get_syms_by_level(m_keymap, keycode, 0, 0, &syms) < 1)
        return false;
    const xkb_keysym_t sym = syms[0];
    // Shift_L .. Hyper_R, Num_Lock, and the ISO level and group keys.
    return (sym >= 0xffe1 && sym <= 0xffee) || sym == 0xff7f || (sym >= 0xfe01 && sym <= 0xfe13);
}
