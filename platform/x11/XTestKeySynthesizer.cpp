#include "platform/x11/XTestKeySynthesizer.h"

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11PasteWindow.h"
#include "platform/x11/XkbKeyboard.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

// xkb.h names a member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>

Q_LOGGING_CATEGORY(lcSynth, "vexo.keys")
Q_DECLARE_LOGGING_CATEGORY(lcInsert)

namespace {

// How long a spare key code keeps its keysym after a shortcut that is not a paste (a
// paste gives it back when the window has taken the text).
constexpr int kSpareHoldMs = 2000;
// Shift, Control, Alt, Super, AltGr and the like, as X11 masks.
constexpr uint16_t kHeldMods = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_3 |
                               XCB_MOD_MASK_4 | XCB_MOD_MASK_5;

// XKB LatchLockState: the locked modifiers `affectLocks` set to `locks`, every latch let
// go and the modifiers `latches` latched, and the layout latched by `groupLatch` (the
// server lets a latch go only by breaking every pending one, and adds a layout latch to
// the one it has).
void latchLockState(xcb_connection_t* c, uint8_t affectLocks, uint8_t locks, uint8_t latches,
                    int16_t groupLatch)
{
    X11Connection::LatchLockState state;
    state.affectModLocks = affectLocks;
    state.modLocks = locks;
    state.affectModLatches = 0xff;
    state.modLatches = latches;
    state.groupLatch = groupLatch;
    X11Connection::sendLatchLockState(c, state);
}

void roundTrip(xcb_connection_t* c)
{
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

std::vector<xcb_keycode_t> keysDown(xcb_connection_t* c)
{
    std::vector<xcb_keycode_t> down;
    auto* reply = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
    if (!reply)
        return down;
    for (int code = 8; code < 256; ++code) {
        if (reply->keys[code / 8] & (1 << (code % 8)))
            down.push_back(xcb_keycode_t(code));
    }
    std::free(reply);
    return down;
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

bool XTestKeySynthesizer::open()
{
    if (X11Connection::isOpen(m_conn.get()) && m_keyboard && m_keyboard->isValid())
        return true;
    m_restore.stop();
    m_notifier.reset();
    m_keyboard.reset();
    m_spare = 0;
    m_spareKeysym = 0;
    m_conn = std::make_unique<X11Connection>();
    if (!m_conn->isValid()) {
        qCWarning(lcSynth) << "no X11 display for synthetic keys";
        return false;
    }
    m_keyboard = std::make_unique<XkbKeyboard>(m_conn->get());
    if (!m_keyboard->isValid())
        return false;
    // The keyboard's map and state are followed from its events, not asked for at each paste.
    m_notifier = m_conn->readNotifier(this, [this] { pump(); });
    m_held = m_keyboard->heldModifiers();
    pump();
    return true;
}

bool XTestKeySynthesizer::pump()
{
    if (!X11Connection::isOpen(m_conn.get()) || !m_keyboard)
        return false;
    bool refused = false;
    while (xcb_generic_event_t* e = xcb_poll_for_event(m_conn->get())) {
        if (e->response_type == 0) {
            const auto* err = reinterpret_cast<const xcb_generic_error_t*>(e);
            qCWarning(lcSynth) << "the X server refused a synthetic key, error" << err->error_code;
            refused = true;
        } else {
            m_keyboard->handle(e);
        }
        std::free(e);
    }
    const uint16_t held = m_keyboard->heldModifiers();
    if (held != m_held) {
        m_held = held;
        Q_EMIT modifiersChanged();
    }
    return refused;
}

quint64 XTestKeySynthesizer::pasteWindow()
{
    if (!open())
        return 0;
    return X11PasteWindow::focused(*m_conn).window;
}

bool XTestKeySynthesizer::modifiersHeld()
{
    if (!open())
        return false;
    pump();
    return m_keyboard->heldModifiers() != 0;
}

bool XTestKeySynthesizer::postControlShortcut(QChar key)
{
    const bool posted = post(key, false, false);
    if (posted && m_spare)
        m_restore.start();
    return posted;
}

bool XTestKeySynthesizer::postPaste(bool releaseHeld)
{
    if (!open())
        return false;
    m_restore.stop();
    const X11PasteWindow target = X11PasteWindow::focused(*m_conn);
    const X11PasteWindow::Chord chord = target.chord();
    const QChar key = chord == X11PasteWindow::Chord::ControlY ? QChar(u'y') : QChar(u'v');
    const bool shift = chord == X11PasteWindow::Chord::ControlShiftV;
    qCDebug(lcInsert).nospace().noquote()
        << "paste into window 0x" << Qt::hex << target.window << " of class \"" << target.instance << "\", \""
        << target.className << "\"" << (target.dialog ? " (a dialog)" : "") << " with Control+"
        << (shift ? "Shift+" : "") << key.toUpper();
    return post(key, shift, releaseHeld);
}

void XTestKeySynthesizer::pasteDone()
{
    restoreSpare();
}

std::vector<xcb_keycode_t> XTestKeySynthesizer::heldModifierKeys()
{
    return m_keyboard->modifierKeys(keysDown(m_conn->get()), kHeldMods);
}

xcb_keycode_t XTestKeySynthesizer::bindSpare(xcb_keysym_t keysym)
{
    if (m_spare && m_spareKeysym != keysym)
        restoreSpare();
    if (m_spare)
        return m_spare;
    const X11Connection::KeyboardMapping m = m_conn->keyboardMapping();
    if (m.perCode <= 0)
        return 0;
    const size_t perCode = size_t(m.perCode);
    const size_t codes = m.syms.size() / perCode;
    // A key code without any keysym, from the top of the range.
    for (size_t i = codes; i-- > 0;) {
        const xcb_keysym_t* row = &m.syms[i * perCode];
        if (std::any_of(row, row + perCode, [](xcb_keysym_t s) { return s != 0; }))
            continue;
        // The letter in each group, upper case on the shifted level.
        const xcb_keysym_t upper = QChar(char16_t(keysym)).toUpper().unicode();
        std::vector<xcb_keysym_t> syms(perCode);
        for (size_t l = 0; l < perCode; ++l)
            syms[l] = (l % 2) ? upper : keysym;
        const xcb_keycode_t code = xcb_keycode_t(m.first + i);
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
        m_keyboard->reload();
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
        roundTrip(c);
    }
    m_spare = 0;
    m_spareKeysym = 0;
    if (m_keyboard)
        m_keyboard->reload();
}

bool XTestKeySynthesizer::post(QChar key, bool shift, bool releaseHeld)
{
    if (!open())
        return false;
    pump();
    xcb_connection_t* c = m_conn->get();
    const xcb_window_t root = m_conn->root();
    const xcb_keysym_t keysym = key.toLower().unicode(); // Latin-1 keysyms equal their code points
    auto fake = [&](uint8_t type, xcb_keycode_t code) {
        xcb_test_fake_input(c, type, code, XCB_CURRENT_TIME, root, 0, 0, 0);
    };

    // Modifier keys still held are let go for the chord; those that did go (the ones
    // pressed through XTest, not on a keyboard of the user's) are pressed again after it.
    std::vector<xcb_keycode_t> released;
    if (releaseHeld) {
        const std::vector<xcb_keycode_t> held = heldModifierKeys();
        for (xcb_keycode_t code : held)
            fake(XCB_KEY_RELEASE, code);
        roundTrip(c);
        pump();
        const std::vector<xcb_keycode_t> still = keysDown(c);
        for (xcb_keycode_t code : held) {
            if (std::find(still.begin(), still.end(), code) == still.end())
                released.push_back(code);
        }
        if (released.size() < held.size())
            qCInfo(lcSynth) << "a modifier key held on the keyboard itself stays held for the keystroke";
    }

    std::optional<XkbKeyboard::Chord> chord = m_keyboard->chordFor(keysym, shift);
    if (!chord && bindSpare(keysym))
        chord = m_keyboard->chordFor(keysym, shift);
    // Under StickyKeys with its option that two keys pressed together turn it off, the
    // chord (and the held modifier keys pressed again after it) would turn it off: the
    // option is set aside for the keys and put back after them, all in one go with them.
    const std::optional<uint16_t> sticky = m_keyboard->stickyKeysOptions();
    const bool twoKeysAside = sticky && (*sticky & XCB_XKB_AX_OPTION_TWO_KEYS);
    if (twoKeysAside)
        m_keyboard->setStickyKeysOptions(uint16_t(*sticky & ~XCB_XKB_AX_OPTION_TWO_KEYS));
    if (chord) {
        // The user's latches and the locks that would change the chord are set aside for
        // it (the requests and the keys are handled by the server in order), and put back
        // after it, the chord's own latch let go.
        const bool aside = chord->touchesLatchesOrLocks();
        if (aside)
            latchLockState(c, uint8_t(chord->lockedMods), 0, uint8_t(chord->latch), 0);
        for (const XkbKeyboard::Step& step : chord->steps)
            fake(step.press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, step.code);
        if (aside)
            latchLockState(c, uint8_t(chord->lockedMods), uint8_t(chord->lockedMods),
                           uint8_t(chord->latchedMods), chord->latchedGroup);
    } else {
        qCWarning(lcSynth) << "no clean keystroke for Control +" << (shift ? "Shift +" : "") << key
                           << "under this keyboard map";
    }
    for (xcb_keycode_t code : released)
        fake(XCB_KEY_PRESS, code);
    if (twoKeysAside)
        m_keyboard->setStickyKeysOptions(*sticky);
    // Errors of the requests above come back as events; one round trip has them all there.
    roundTrip(c);
    const bool refused = pump();
    return chord && !refused;
}
