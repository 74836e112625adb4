/*
 * Drives the keyboard of the X server at $DISPLAY for tests. Layouts and whole keymaps go through
 * the setxkbmap and xkbcomp programs. Group and modifier locks, latches and StickyKeys go through
 * XKB requests, on a fresh connection per call. state() reads the same values back for comparison,
 * and Reset undoes a test's changes in its destructor.
 */
#include "support/KeyboardLayout.h"

#include "platform/x11/X11Connection.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryFile>

// xkb.h names a member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <memory>

namespace {

// A connection on which the XKB extension is in use; null when it cannot be.
std::unique_ptr<X11Connection> xkbConnection()
{
    // Each call opens its own connection and negotiates XKB on it, since the server takes XKB
    // requests on a connection only after that negotiation.
    auto conn = std::make_unique<X11Connection>();
    if (!conn->isValid())
        return nullptr;
    xcb_connection_t* c = conn->get();
    auto* reply = xcb_xkb_use_extension_reply(
        c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
    const bool supported = reply && reply->supported;
    std::free(reply);
    // A missing reply and an unsupported extension both give null, which callers turn into false
    // or an unread state.
    return supported ? std::move(conn) : nullptr;
}

// XKB LatchLockState; true when the server took it.
bool latchLock(bool affectGroup, int group, quint8 affectMods, quint8 mods, quint8 affectLatches = 0,
               quint8 latches = 0, int groupLatch = 0)
{
    // An affect mask of 0 leaves that part of the state as it is, which is how each public setter
    // touches only its own field.
    auto conn = xkbConnection();
    if (!conn)
        return false;
    X11Connection::LatchLockState state;
    state.affectModLocks = affectMods;
    state.modLocks = mods;
    state.lockGroup = affectGroup;
    state.groupLock = uint8_t(group);
    state.affectModLatches = affectLatches;
    state.modLatches = latches;
    state.groupLatch = int16_t(groupLatch);
    xcb_connection_t* c = conn->get();
    // Checking the request waits for the server, so a refusal comes back here as an error.
    xcb_generic_error_t* err = xcb_request_check(c, X11Connection::sendLatchLockState(c, state, true));
    std::free(err);
    return !err;
}

} // namespace

bool KeyboardLayout::set(const QString& layouts, const QString& variant, const QString& options)
{
    // An empty option first clears those set before.
    QStringList args{QStringLiteral("-layout"), layouts, QStringLiteral("-option"), QString()};
    if (!variant.isEmpty())
        args << QStringLiteral("-variant") << variant;
    if (!options.isEmpty())
        args << QStringLiteral("-option") << options;
    QProcess p;
    p.start(QStringLiteral("setxkbmap"), args);
    // Gives up after 30 s; a timeout, a crash or a non-zero exit code all give false.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool KeyboardLayout::lockGroup(int group)
{
    return latchLock(true, group, 0, 0);
}

bool KeyboardLayout::lockMods(quint8 mods)
{
    // An affect mask of 0xff covers all eight modifiers, so any lock not in `mods` is released;
    // latchMods() does the same for latches.
    return latchLock(false, 0, 0xff, mods);
}

bool KeyboardLayout::latchMods(quint8 mods)
{
    return latchLock(false, 0, 0, 0, 0xff, mods);
}

bool KeyboardLayout::latchGroup(int group)
{
    return latchLock(false, 0, 0, 0, 0, 0, group);
}

bool KeyboardLayout::setStickyKeys(bool on, bool twoKeysTurnItOff)
{
    auto conn = xkbConnection();
    if (!conn)
        return false;
    xcb_connection_t* c = conn->get();
    const uint8_t perKeyRepeat[32] = {};
    // As a desktop turns it on: with the keyboard's own ways of switching it (AccessXKeys).
    const uint32_t sticky = XCB_XKB_BOOL_CTRL_STICKY_KEYS | XCB_XKB_BOOL_CTRL_ACCESS_X_KEYS;
    // LatchToLock lets a second tap of a latched modifier lock it; TwoKeys is added only on
    // request.
    const uint16_t options =
        XCB_XKB_AX_OPTION_LATCH_TO_LOCK | (twoKeysTurnItOff ? XCB_XKB_AX_OPTION_TWO_KEYS : 0);
    // These controls and the AccessX options are all that changes: the server looks at no
    // other field.
    auto cookie = xcb_xkb_set_controls_checked(c, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                               options, sticky, on ? sticky : 0, sticky, 0, 0, 0, 0, 0, 0, 0,
                                               0, 0, 0, 0, 0, 0, 0, perKeyRepeat);
    // The sticky mask goes in three times: as the controls affected, as their new enabled value
    // (zero turns both off) and as the controls changed.
    xcb_generic_error_t* err = xcb_request_check(c, cookie);
    std::free(err);
    return !err;
}

bool KeyboardLayout::load(const QByteArray& keymap)
{
    QTemporaryFile file;
    // The keymap is flushed before xkbcomp runs, because xkbcomp reads the file by name from
    // another process.
    if (!file.open() || file.write(keymap) != keymap.size() || !file.flush())
        return false;
    QProcess p;
    p.start(QStringLiteral("xkbcomp"),
            {QStringLiteral("-w"), QStringLiteral("0"), file.fileName(), qEnvironmentVariable("DISPLAY")});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

KeyboardLayout::State KeyboardLayout::state()
{
    State s;
    auto conn = xkbConnection();
    if (!conn)
        return s;
    xcb_connection_t* c = conn->get();
    auto* reply = xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr);
    if (reply) {
        s.group = reply->group;
        s.lockedMods = reply->lockedMods;
        s.latchedMods = reply->latchedMods;
        s.latchedGroup = reply->latchedGroup;
    }
    std::free(reply);
    auto* controls = xcb_xkb_get_controls_reply(c, xcb_xkb_get_controls(c, XCB_XKB_ID_USE_CORE_KBD), nullptr);
    if (controls) {
        s.stickyKeys = controls->enabledControls & XCB_XKB_BOOL_CTRL_STICKY_KEYS;
        s.stickyKeysOptions =
            controls->accessXOption & (XCB_XKB_AX_OPTION_TWO_KEYS | XCB_XKB_AX_OPTION_LATCH_TO_LOCK);
    } else {
        // Group -1 marks the state as unread even when the first reply arrived, so a half-read
        // state never equals a real one.
        s.group = -1;
    }
    std::free(controls);
    return s;
}

QList<quint8> KeyboardLayout::keycodesCarrying(quint32 keysym)
{
    QList<quint8> codes;
    X11Connection x;
    const X11Connection::KeyboardMapping m = x.keyboardMapping();
    for (size_t i = 0; m.perCode > 0 && i < m.syms.size(); ++i) {
        // The map lists perCode keysyms per key code from m.first on, so the code is the index
        // divided by perCode: with first 8 and perCode 4, index 9 is code 10. The loop condition
        // skips the loop when perCode is 0, so nothing is divided by zero.
        const quint8 code = quint8(m.first + i / size_t(m.perCode));
        if (m.syms[i] == keysym && !codes.contains(code))
            codes << code;
    }
    return codes;
}

KeyboardLayout::Reset::~Reset()
{
    // StickyKeys goes off first, then latches and locks are cleared, then the layout returns to
    // us; each result is ignored, so one failure does not stop the rest.
    setStickyKeys(false);
    latchMods(0);
    lockMods(0);
    set(QStringLiteral("us"));
}
