/*
 * Types text and keysyms through XTest by finding, for each keysym, a key code in the server's
 * current mapping. A keysym at level one is pressed as is, and one at level two is pressed with
 * Shift held. When no key carries the keysym, the highest key code without keysyms is given that
 * keysym at every level. Such codes are remembered in m_borrowed and cleared again by the
 * destructor. Each press sends all of its events, then waits for the server once.
 */
#include "support/XTestKeyboard.h"

#include "platform/x11/X11Connection.h"

#include <xcb/xtest.h>

#include <QThread>

#include <cstdlib>

namespace {

constexpr quint32 kShiftL = 0xffe1;

// The keysym of a character: Latin-1 as it is, everything else in the Unicode range.
quint32 keysymOf(QChar c)
{
    const char16_t u = c.unicode();
    // Printable ASCII and Latin-1 keysyms equal their code points. Other characters use the
    // 0x01000000 + code point form, so U+3042 becomes 0x01003042.
    if ((u >= 0x20 && u <= 0x7e) || (u >= 0xa0 && u <= 0xff))
        return u;
    return 0x01000000u | u;
}

} // namespace

XTestKeyboard::XTestKeyboard() : m_conn(std::make_unique<X11Connection>()) {}

XTestKeyboard::~XTestKeyboard()
{
    // There is nothing to restore when no code was borrowed or the connection never opened.
    if (m_borrowed.empty() || !m_conn->isValid())
        return;
    // A borrowed code is cleared with zero at each of its levels, the same number of levels it was
    // given.
    const std::vector<xcb_keysym_t> none(size_t(m_perCode), 0);
    for (quint8 code : m_borrowed)
        xcb_change_keyboard_mapping(m_conn->get(), 1, code, quint8(m_perCode), none.data());
    sync();
}

bool XTestKeyboard::isValid() const
{
    return m_conn->isValid();
}

void XTestKeyboard::sync() const
{
    std::free(xcb_get_input_focus_reply(m_conn->get(), xcb_get_input_focus(m_conn->get()), nullptr));
}

bool XTestKeyboard::keyFor(quint32 keysym, Key* key)
{
    // The mapping is read afresh on every call. Codes borrowed earlier are therefore found by the
    // first loop and not borrowed twice.
    const X11Connection::KeyboardMapping m = m_conn->keyboardMapping();
    if (m.perCode <= 0)
        return false;
    // Each row is perCode keysyms wide. With first = 8 and perCode = 7, row i covers key code 8 +
    // i and starts at syms[7 * i].
    const size_t codes = m.syms.size() / size_t(m.perCode);
    for (size_t i = 0; i < codes; ++i) {
        const xcb_keysym_t* row = &m.syms[i * size_t(m.perCode)];
        // Level one; level two with Shift (a lone letter keysym has both cases).
        if (row[0] == keysym) {
            *key = {quint8(m.first + i), false};
            return true;
        }
        if (m.perCode > 1 && row[1] == keysym) {
            *key = {quint8(m.first + i), true};
            return true;
        }
    }
    // A spare key code (one without keysyms, from the top) gets the keysym.
    for (size_t i = codes; i-- > 0;) {
        const xcb_keysym_t* row = &m.syms[i * size_t(m.perCode)];
        bool empty = true;
        for (int l = 0; l < m.perCode; ++l)
            empty = empty && row[l] == 0;
        if (!empty)
            continue;
        // The keysym fills every level, so the key yields it with or without Shift.
        std::vector<xcb_keysym_t> syms(size_t(m.perCode), keysym);
        xcb_change_keyboard_mapping(m_conn->get(), 1, xcb_keycode_t(m.first + i), quint8(m.perCode),
                                    syms.data());
        sync();
        m_borrowed.push_back(quint8(m.first + i));
        // Kept for the destructor, which clears this many levels on each borrowed code.
        m_perCode = m.perCode;
        // Clients take the new mapping from the notify event before the key.
        QThread::msleep(50);
        *key = {quint8(m.first + i), false};
        return true;
    }
    // No key carries the keysym and no code is free.
    return false;
}

bool XTestKeyboard::press(const Key& key)
{
    xcb_connection_t* c = m_conn->get();
    // Zero means Shift was not pressed, since zero is never a valid X key code.
    xcb_keycode_t shift = 0;
    if (key.shift) {
        Key s;
        // Shift_L is looked up like any other keysym. It can itself be borrowed if no key carries
        // it.
        if (!keyFor(kShiftL, &s))
            return false;
        shift = s.code;
        xcb_test_fake_input(c, XCB_KEY_PRESS, shift, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    // Press and release are sent back to back, with the Shift release after them, and then a
    // single sync.
    xcb_test_fake_input(c, XCB_KEY_PRESS, key.code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_KEY_RELEASE, key.code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    if (shift)
        xcb_test_fake_input(c, XCB_KEY_RELEASE, shift, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
    return true;
}

bool XTestKeyboard::tapKeysym(quint32 keysym)
{
    Key key;
    return keyFor(keysym, &key) && press(key);
}

bool XTestKeyboard::type(const QString& text)
{
    for (QChar c : text) {
        Key key;
        if (!keyFor(keysymOf(c), &key) || !press(key))
            return false;
    }
    return true;
}
