#include "platform/x11/XTestKeySynthesizer.h"

#include "platform/x11/X11Connection.h"

#include <QLoggingCategory>

#include <xcb/xtest.h>

#include <cstdlib>

Q_LOGGING_CATEGORY(lcSynth, "vexo.keys")

XTestKeySynthesizer::XTestKeySynthesizer(QObject* parent) : KeySynthesizer(parent) {}

XTestKeySynthesizer::~XTestKeySynthesizer() = default;

bool XTestKeySynthesizer::postControlShortcut(QChar key)
{
    if (!X11Connection::isOpen(m_conn.get()))
        m_conn = std::make_unique<X11Connection>();
    if (!m_conn->isValid()) {
        qCWarning(lcSynth) << "no X11 display for synthetic keys";
        return false;
    }
    const xcb_keysym_t keysym = key.toLower().unicode(); // Latin-1 keysyms equal their code points
    const auto keys = m_conn->keycodesForKeysym(keysym);
    const auto controls = m_conn->keycodesForKeysym(0xffe3); // Control_L
    if (keys.empty() || controls.empty()) {
        qCWarning(lcSynth) << "no key code for Control +" << key;
        return false;
    }
    xcb_connection_t* c = m_conn->get();
    const xcb_window_t root = m_conn->root();
    const uint8_t control = controls.front();
    const uint8_t code = keys.front();
    xcb_test_fake_input(c, XCB_KEY_PRESS, control, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_test_fake_input(c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_test_fake_input(c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_void_cookie_t last =
        xcb_test_fake_input_checked(c, XCB_KEY_RELEASE, control, XCB_CURRENT_TIME, root, 0, 0, 0);
    if (xcb_generic_error_t* err = xcb_request_check(c, last)) {
        qCWarning(lcSynth) << "XTest refused the keystroke, error" << err->error_code;
        std::free(err);
        return false;
    }
    return true;
}
