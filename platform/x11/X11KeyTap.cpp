#include "platform/x11/X11KeyTap.h"

#include "platform/x11/X11Connection.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <xcb/xcb.h>
// xkb.h names a member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>

Q_LOGGING_CATEGORY(lcKeyTap, "vexo.keytap")

namespace {

// F18, F19 and F20 and the key codes the platform gives them.
constexpr struct
{
    xcb_keysym_t keysym;
    quint8 evdevKeycode;
    quint16 featureCode;
} kFeatureKeys[] = {
    {0xffcf, 196, 79}, // F18: voice translation
    {0xffd0, 197, 80}, // F19: dictation
    {0xffd1, 198, 90}, // F20: assistant
};

} // namespace

X11KeyTap::X11KeyTap(QObject* parent) : KeyTap(parent) {}

X11KeyTap::~X11KeyTap()
{
    remove();
}

bool X11KeyTap::connect()
{
    if (m_conn && m_conn->isValid() && !xcb_connection_has_error(m_conn->get()))
        return true;
    m_notifier.reset();
    m_grabbed.clear();
    m_conn = std::make_unique<X11Connection>();
    if (!m_conn->isValid()) {
        m_conn.reset();
        return false;
    }
    m_notifier =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_conn->get()), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11KeyTap::readEvents);
    return true;
}

bool X11KeyTap::isTrusted()
{
    if (!connect())
        return false;
    return m_conn->hasExtension("XTEST") && m_conn->hasExtension("XInputExtension");
}

bool X11KeyTap::install()
{
    remove();
    if (!connect())
        return false;
    xcb_connection_t* c = m_conn->get();

    // Detectable auto-repeat: a held key gives presses only, and one release.
    auto use = xcb_xkb_use_extension_reply(
        c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
    if (use && use->supported) {
        const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
        std::free(xcb_xkb_per_client_flags_reply(
            c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr));
    }
    std::free(use);

    m_codes.clear();
    for (const auto& key : kFeatureKeys) {
        m_codes.insert(key.evdevKeycode, key.featureCode);
        for (xcb_keycode_t code : m_conn->keycodesForKeysym(key.keysym))
            m_codes.insert(code, key.featureCode);
    }

    bool ok = true;
    for (auto it = m_codes.cbegin(); it != m_codes.cend(); ++it) {
        const quint8 code = it.key();
        xcb_void_cookie_t cookie = xcb_grab_key_checked(c, 1, m_conn->root(), XCB_MOD_MASK_ANY, code,
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* err = xcb_request_check(c, cookie)) {
            qCWarning(lcKeyTap) << "grab of key code" << code << "refused, error" << err->error_code;
            std::free(err);
            ok = false;
            break;
        }
        m_grabbed.push_back(code);
    }
    if (!ok) {
        remove();
        return false;
    }
    xcb_flush(c);
    // Replies may have pulled events into the queue: the socket will not tell of those.
    readEvents();
    return true;
}

void X11KeyTap::remove()
{
    if (!m_conn || m_grabbed.empty()) {
        m_grabbed.clear();
        return;
    }
    for (quint8 code : m_grabbed)
        xcb_ungrab_key(m_conn->get(), code, m_conn->root(), XCB_MOD_MASK_ANY);
    m_grabbed.clear();
    xcb_flush(m_conn->get());
}

void X11KeyTap::readEvents()
{
    if (!m_conn)
        return;
    xcb_connection_t* c = m_conn->get();
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        handleEvent(event);
        std::free(event);
    }
    if (xcb_connection_has_error(c)) {
        qCWarning(lcKeyTap) << "connection to the X server lost";
        m_notifier.reset();
        m_grabbed.clear();
        m_conn.reset();
    }
}

void X11KeyTap::handleEvent(const void* raw)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(raw);
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return;
    const auto* key = static_cast<const xcb_key_press_event_t*>(raw);
    const quint16 code = featureKeyCode(key->detail);
    if (!code)
        return;
    deliver(code, type == XCB_KEY_PRESS ? kKeyDown : kKeyUp);
}
