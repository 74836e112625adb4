#include "platform/x11/X11Connection.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

// xkb.h names a member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xcb/xcbext.h>

#include <sys/uio.h>

#include <cstdlib>
#include <cstring>

X11Connection::X11Connection(const QByteArray& display)
{
    const QByteArray name = display.isEmpty() ? qgetenv("DISPLAY") : display;
    if (name.isEmpty())
        return;
    int screenNumber = 0;
    xcb_connection_t* conn = xcb_connect(name.constData(), &screenNumber);
    if (!conn || xcb_connection_has_error(conn)) {
        if (conn)
            xcb_disconnect(conn);
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(conn);
        return;
    }
    m_conn = conn;
    m_root = it.data->root;
}

X11Connection::~X11Connection()
{
    if (m_conn)
        xcb_disconnect(m_conn);
}

bool X11Connection::hasExtension(const char* name) const
{
    if (!m_conn)
        return false;
    auto cookie = xcb_query_extension(m_conn, uint16_t(std::strlen(name)), name);
    xcb_query_extension_reply_t* reply = xcb_query_extension_reply(m_conn, cookie, nullptr);
    const bool present = reply && reply->present;
    std::free(reply);
    return present;
}

std::unique_ptr<QSocketNotifier> X11Connection::readNotifier(QObject* context,
                                                             std::function<void()> onReadable) const
{
    auto notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_conn), QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, context, std::move(onReadable));
    return notifier;
}

std::unique_ptr<X11Connection> X11Connection::openWith(xcb_extension_t* ext, const char* name,
                                                       const QLoggingCategory& category,
                                                       const xcb_query_extension_reply_t** data)
{
    *data = nullptr;
    auto conn = std::make_unique<X11Connection>();
    if (!conn->isValid())
        return nullptr;
    // libxcb keeps the server's answer for the connection's lifetime.
    const xcb_query_extension_reply_t* reply = xcb_get_extension_data(conn->get(), ext);
    if (!reply || !reply->present) {
        qCWarning(category) << "the X server has no" << name << "extension";
        return nullptr;
    }
    *data = reply;
    return conn;
}

bool X11Connection::isOpen(const X11Connection* conn)
{
    return conn && conn->isValid() && !xcb_connection_has_error(conn->get());
}

xcb_atom_t X11Connection::internAtom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!reply)
        return XCB_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

X11Connection::KeyboardMapping X11Connection::keyboardMapping() const
{
    KeyboardMapping m;
    if (!m_conn)
        return m;
    const xcb_setup_t* setup = xcb_get_setup(m_conn);
    m.first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto cookie = xcb_get_keyboard_mapping(m_conn, setup->min_keycode, uint8_t(count));
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(m_conn, cookie, nullptr);
    if (!reply)
        return m;
    m.perCode = reply->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int len = xcb_get_keyboard_mapping_keysyms_length(reply);
    m.syms.assign(syms, syms + len);
    std::free(reply);
    return m;
}

std::vector<xcb_keycode_t> X11Connection::keycodesForKeysym(xcb_keysym_t keysym) const
{
    std::vector<xcb_keycode_t> out;
    if (!m_conn)
        return out;
    const KeyboardMapping m = keyboardMapping();
    if (m.perCode <= 0)
        return out;
    for (size_t i = 0; i < m.syms.size(); ++i) {
        // Only the unshifted and shifted keysyms of the first group.
        if (int(i % m.perCode) < 2 && m.syms[i] == keysym)
            out.push_back(xcb_keycode_t(m.first + i / m.perCode));
    }
    return out;
}

std::optional<xcb_keysym_t> X11Connection::keysymForKeycode(xcb_keycode_t code) const
{
    if (!m_conn)
        return std::nullopt;
    const KeyboardMapping m = keyboardMapping();
    if (m.perCode <= 0 || code < m.first)
        return std::nullopt;
    const size_t index = size_t(code - m.first) * size_t(m.perCode);
    if (index >= m.syms.size())
        return std::nullopt;
    return m.syms[index];
}

xcb_void_cookie_t X11Connection::sendLatchLockState(xcb_connection_t* c, const LatchLockState& state,
                                                    bool checked)
{
    xcb_xkb_latch_lock_state_request_t request = {};
    request.deviceSpec = XCB_XKB_ID_USE_CORE_KBD;
    request.affectModLocks = state.affectModLocks;
    request.modLocks = state.modLocks;
    request.lockGroup = state.lockGroup;
    request.groupLock = state.groupLock;
    request.affectModLatches = state.affectModLatches;
    request.pad0 = state.modLatches; // modLatches
    request.latchGroup = state.groupLatch != 0;
    request.groupLatch = uint16_t(state.groupLatch);
    static const xcb_protocol_request_t kind = {2, &xcb_xkb_id, XCB_XKB_LATCH_LOCK_STATE, 1};
    struct iovec parts[4];
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof(request);
    parts[3].iov_base = nullptr;
    parts[3].iov_len = -parts[2].iov_len & 3;
    return {xcb_send_request(c, checked ? XCB_REQUEST_CHECKED : 0, parts + 2, &kind)};
}
