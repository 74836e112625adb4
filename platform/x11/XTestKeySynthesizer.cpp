#include "platform/x11/XTestKeySynthesizer.h"

#include "platform/x11/X11Connection.h"

#include <QLoggingCategory>

// xkb.h names a member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xcb/xtest.h>

#include <cstdlib>
#include <vector>

Q_LOGGING_CATEGORY(lcSynth, "vexo.keys")

namespace {

constexpr xcb_keysym_t kControlL = 0xffe3;
constexpr xcb_keysym_t kShiftL = 0xffe1;
// How long a spare key code keeps the keysym after the chord that needed it.
constexpr int kSpareHoldMs = 1000;

// Terminal emulators that paste the clipboard with Control+Shift+V, by the instance or
// the class part of their WM_CLASS, in lower case.
constexpr const char* kShiftPasteTerminals[] = {
    "gnome-terminal",
    "gnome-terminal-server",
    "kgx",
    "org.gnome.console",
    "org.gnome.ptyxis",
    "ptyxis",
    "konsole",
    "yakuake",
    "xfce4-terminal",
    "mate-terminal",
    "lxterminal",
    "qterminal",
    "tilix",
    "terminator",
    "guake",
    "tilda",
    "sakura",
    "roxterm",
    "terminology",
    "deepin-terminal",
    "cool-retro-term",
    "kitty",
    "alacritty",
    "wezterm",
    "org.wezfurlong.wezterm",
    "foot",
    "ghostty",
    "com.mitchellh.ghostty",
    "st",
    "st-256color",
};

QByteArray propertyText(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property)
{
    auto* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_ATOM_STRING, 0, 1024), nullptr);
    QByteArray text;
    if (reply && reply->type == XCB_ATOM_STRING && reply->format == 8)
        text = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                          xcb_get_property_value_length(reply));
    std::free(reply);
    return text;
}

// The WM_CLASS of `w` ("instance\0class\0"); empty when it has none.
QByteArray wmClassOf(xcb_connection_t* c, xcb_window_t w)
{
    return propertyText(c, w, XCB_ATOM_WM_CLASS);
}

// The parent and the children of `w`; false when `w` is gone.
bool treeOf(xcb_connection_t* c, xcb_window_t w, xcb_window_t* parent, std::vector<xcb_window_t>* children)
{
    auto* reply = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (!reply)
        return false;
    *parent = reply->parent;
    if (children) {
        const xcb_window_t* kids = xcb_query_tree_children(reply);
        children->assign(kids, kids + xcb_query_tree_children_length(reply));
    }
    std::free(reply);
    return true;
}

// The WM_CLASS of the client window that holds the keyboard focus: the focus window or
// the nearest ancestor that carries one (the focus may be a child of the client), else
// the nearest descendant that does (the focus may be a window manager's frame).
QByteArray focusedClientClass(const X11Connection& conn)
{
    xcb_connection_t* c = conn.get();
    auto* focusReply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    if (!focusReply)
        return {};
    xcb_window_t focus = focusReply->focus;
    std::free(focusReply);
    if (focus == XCB_NONE)
        return {};
    if (focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus == conn.root()) {
        // Keys go to the window under the pointer.
        auto* pointer = xcb_query_pointer_reply(c, xcb_query_pointer(c, conn.root()), nullptr);
        focus = pointer ? pointer->child : XCB_NONE;
        std::free(pointer);
        if (focus == XCB_NONE)
            return {};
    }
    for (xcb_window_t w = focus; w != XCB_NONE && w != conn.root();) {
        const QByteArray cls = wmClassOf(c, w);
        if (!cls.isEmpty())
            return cls;
        xcb_window_t parent = XCB_NONE;
        if (!treeOf(c, w, &parent, nullptr))
            return {};
        w = parent;
    }
    // Breadth first below the focus, a few levels deep as frames are.
    std::vector<xcb_window_t> level{focus};
    for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
        std::vector<xcb_window_t> below;
        for (xcb_window_t w : level) {
            xcb_window_t parent = XCB_NONE;
            std::vector<xcb_window_t> children;
            if (!treeOf(c, w, &parent, &children))
                continue;
            for (xcb_window_t child : children) {
                const QByteArray cls = wmClassOf(c, child);
                if (!cls.isEmpty())
                    return cls;
            }
            below.insert(below.end(), children.begin(), children.end());
        }
        level.swap(below);
    }
    return {};
}

} // namespace

XTestKeySynthesizer::XTestKeySynthesizer(QObject* parent) : KeySynthesizer(parent)
{
    m_restore.setSingleShot(true);
    m_restore.setInterval(kSpareHoldMs);
    connect(&m_restore, &QTimer::timeout, this, &XTestKeySynthesizer::restoreSpare);
}

XTestKeySynthesizer::~XTestKeySynthesizer()
{
    restoreSpare();
}

bool XTestKeySynthesizer::pastesWithControlShiftV(const QByteArray& instance, const QByteArray& className)
{
    const QByteArray names[] = {instance.toLower(), className.toLower()};
    for (const QByteArray& name : names) {
        if (name.isEmpty())
            continue;
        for (const char* terminal : kShiftPasteTerminals) {
            if (name == terminal)
                return true;
        }
    }
    return false;
}

bool XTestKeySynthesizer::open()
{
    if (X11Connection::isOpen(m_conn.get()))
        return true;
    m_restore.stop();
    m_spare = 0;
    m_spareKeysym = 0;
    m_conn = std::make_unique<X11Connection>();
    if (!m_conn->isValid()) {
        qCWarning(lcSynth) << "no X11 display for synthetic keys";
        return false;
    }
    xcb_connection_t* c = m_conn->get();
    auto* xkb = xcb_xkb_use_extension_reply(
        c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
    m_xkb = xkb && xkb->supported;
    std::free(xkb);
    return true;
}

bool XTestKeySynthesizer::postControlShortcut(QChar key)
{
    return post(key, false);
}

bool XTestKeySynthesizer::postPaste()
{
    if (!open())
        return false;
    return post(QChar(u'v'), focusPastesWithControlShiftV());
}

bool XTestKeySynthesizer::focusPastesWithControlShiftV()
{
    const QByteArray cls = focusedClientClass(*m_conn);
    if (cls.isEmpty())
        return false;
    const QList<QByteArray> parts = cls.split('\0');
    return pastesWithControlShiftV(parts.value(0), parts.value(1));
}

quint8 XTestKeySynthesizer::keycodeFor(quint32 keysym)
{
    const X11Connection::KeyboardMapping m = m_conn->keyboardMapping();
    if (m.perCode <= 0)
        return 0;
    // The core map holds groups one and two as columns 0-1 and 2-3; further levels and
    // groups follow.
    int group = 0;
    if (m_xkb) {
        xcb_connection_t* c = m_conn->get();
        auto* state = xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr);
        if (state)
            group = state->group;
        std::free(state);
    }
    const size_t perCode = size_t(m.perCode);
    const size_t codes = m.syms.size() / perCode;
    quint8 anywhere = 0;
    for (size_t i = 0; i < codes; ++i) {
        const xcb_keysym_t* row = &m.syms[i * perCode];
        for (size_t col = 0; col < perCode; ++col) {
            if (row[col] != keysym)
                continue;
            const quint8 code = quint8(m.first + i);
            if (group < 2 && col / 2 == size_t(group) && col < 4)
                return code;
            if (!anywhere)
                anywhere = code;
        }
    }
    return anywhere;
}

quint8 XTestKeySynthesizer::bindSpare(quint32 keysym)
{
    const X11Connection::KeyboardMapping m = m_conn->keyboardMapping();
    if (m.perCode <= 0)
        return 0;
    const size_t perCode = size_t(m.perCode);
    const size_t codes = m.syms.size() / perCode;
    // A key code without any keysym, from the top of the range.
    for (size_t i = codes; i-- > 0;) {
        const xcb_keysym_t* row = &m.syms[i * perCode];
        bool empty = true;
        for (size_t l = 0; l < perCode; ++l)
            empty = empty && row[l] == 0;
        if (!empty)
            continue;
        // The letter in each group, upper case on the shifted level.
        const xcb_keysym_t upper = QChar(char16_t(keysym)).toUpper().unicode();
        std::vector<xcb_keysym_t> syms(perCode);
        for (size_t l = 0; l < perCode; ++l)
            syms[l] = (l % 2) ? upper : keysym;
        const quint8 code = quint8(m.first + i);
        xcb_connection_t* c = m_conn->get();
        xcb_void_cookie_t cookie =
            xcb_change_keyboard_mapping_checked(c, 1, code, uint8_t(perCode), syms.data());
        if (xcb_generic_error_t* err = xcb_request_check(c, cookie)) {
            qCWarning(lcSynth) << "the X server refused a spare key code, error" << err->error_code;
            std::free(err);
            return 0;
        }
        m_spare = code;
        m_spareKeysym = keysym;
        return code;
    }
    return 0;
}

void XTestKeySynthesizer::restoreSpare()
{
    m_restore.stop();
    if (!m_spare || !X11Connection::isOpen(m_conn.get()))
        return;
    const X11Connection::KeyboardMapping m = m_conn->keyboardMapping();
    const size_t perCode = size_t(m.perCode);
    const size_t index = size_t(m_spare - m.first) * perCode;
    // Left alone when someone else has bound the key code since.
    if (m.perCode > 0 && m_spare >= m.first && index < m.syms.size() && m.syms[index] == m_spareKeysym) {
        const std::vector<xcb_keysym_t> none(perCode, 0);
        xcb_connection_t* c = m_conn->get();
        xcb_change_keyboard_mapping(c, 1, m_spare, uint8_t(perCode), none.data());
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    m_spare = 0;
    m_spareKeysym = 0;
}

bool XTestKeySynthesizer::post(QChar key, bool shift)
{
    if (!open())
        return false;
    const xcb_keysym_t keysym = key.toLower().unicode(); // Latin-1 keysyms equal their code points
    const quint8 control = keycodeFor(kControlL);
    const quint8 shiftCode = shift ? keycodeFor(kShiftL) : 0;
    quint8 code = keycodeFor(keysym);
    if (!code && control && (!shift || shiftCode))
        code = bindSpare(keysym);
    if (!code || !control || (shift && !shiftCode)) {
        qCWarning(lcSynth) << "no key code for Control +" << (shift ? "Shift +" : "") << key;
        return false;
    }
    if (code == m_spare)
        m_restore.start();
    xcb_connection_t* c = m_conn->get();
    const xcb_window_t root = m_conn->root();
    xcb_test_fake_input(c, XCB_KEY_PRESS, control, XCB_CURRENT_TIME, root, 0, 0, 0);
    if (shift)
        xcb_test_fake_input(c, XCB_KEY_PRESS, shiftCode, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_test_fake_input(c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_test_fake_input(c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, root, 0, 0, 0);
    if (shift)
        xcb_test_fake_input(c, XCB_KEY_RELEASE, shiftCode, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_void_cookie_t last =
        xcb_test_fake_input_checked(c, XCB_KEY_RELEASE, control, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_generic_error_t* err = xcb_request_check(c, last);
    // Nothing reads the events of this connection (the keyboard map's notices among them).
    while (xcb_generic_event_t* e = xcb_poll_for_event(c))
        std::free(e);
    if (err) {
        qCWarning(lcSynth) << "XTest refused the keystroke, error" << err->error_code;
        std::free(err);
        return false;
    }
    return true;
}
