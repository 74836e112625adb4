/*
 * Captures the feature keys F18, F19 and F20 with passive grabs on a connection of its own, and
 * delivers their presses and releases. install turns on detectable auto-repeat, follows the XKB
 * latch state, and maps each feature key's fixed evdev code and keymap codes to a feature code. It
 * then grabs those codes on the mouse's own XInput devices, or on the core keyboard when no device
 * is found or granted. readEvents, driven by the socket notifier, routes XInput key events, core
 * key events and XKB state events. Keys held by other clients are logged only when their message
 * changes and are collected in m_held and m_heldShortcuts.
 */
#include "platform/x11/X11KeyTap.h"

#include "platform/x11/X11Connection.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xkbcommon/xkbcommon.h>
// xkb.h names a member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <cstdlib>
#include <optional>

Q_LOGGING_CATEGORY(lcKeyTap, "vexo.keytap")

namespace {

// Names the XInput device the mouse's keys come from, where the USB scan cannot tell it.
constexpr char kInputDeviceVariable[] = "VEXO_INPUT_DEVICE";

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

QString keyName(quint16 featureCode)
{
    // Any feature code other than 79 or 80 is named F20, including 0 for a code absent from
    // m_codes.
    switch (featureCode) {
    case 79:
        return QStringLiteral("F18");
    case 80:
        return QStringLiteral("F19");
    default:
        return QStringLiteral("F20");
    }
}

// The core modifier bits as X names them: "Control+Lock".
QString xModifierNames(quint16 mask)
{
    static const char* names[] = {"Shift", "Lock", "Control", "Mod1", "Mod2", "Mod3", "Mod4", "Mod5"};
    QStringList parts;
    // Bit n of the mask takes the nth name, so 0x5 gives "Shift+Control"; an empty mask gives
    // "none".
    for (int bit = 0; bit < 8; ++bit) {
        if (mask & (1u << bit))
            parts << QLatin1String(names[bit]);
    }
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(u'+');
}

// Caps Lock (Lock) and Num Lock (Mod2 on common keymaps) only vary a combination:
// programs grab them alongside the combination they mean.
constexpr quint16 kLockModifiers = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;
// Every value of the eight core modifier bits.
constexpr int kModifierCombinations = 256;

// A combination as the user knows it: "Ctrl+F19".
QString userCombination(quint16 mask, const QString& key)
{
    static const struct
    {
        quint16 bit;
        const char* name;
    } names[] = {{XCB_MOD_MASK_CONTROL, "Ctrl"}, {XCB_MOD_MASK_SHIFT, "Shift"}, {XCB_MOD_MASK_1, "Alt"},
                 {XCB_MOD_MASK_4, "Super"},      {XCB_MOD_MASK_3, "Mod3"},      {XCB_MOD_MASK_5, "Mod5"}};
    QStringList parts;
    // The table fixes the order of the names, and Lock and Mod2 are absent from it: Shift|Control
    // with "F19" gives "Ctrl+Shift+F19".
    for (const auto& n : names) {
        if (mask & n.bit)
            parts << QLatin1String(n.name);
    }
    parts << key;
    return parts.join(u'+');
}

} // namespace

X11KeyTap::X11KeyTap(QObject* parent) : KeyTap(parent) {}

X11KeyTap::~X11KeyTap()
{
    remove();
}

bool X11KeyTap::connect()
{
    if (X11Connection::isOpen(m_conn.get()))
        return true;
    // Grabs, the XKB event base and the XInput opcode all belong to the connection being replaced,
    // so each is reset.
    m_notifier.reset();
    m_grabbed.clear();
    m_deviceGrabs.clear();
    m_xkbEvent = 0;
    m_xiOpcode = 0;
    m_xiQueried = false;
    m_takenMods = 0;
    m_takenGroup = 0;
    // A plain connection; the callers that use XKB or XInput check for them.
    m_conn = std::make_unique<X11Connection>();
    if (!m_conn->isValid()) {
        m_conn.reset();
        return false;
    }
    m_notifier = m_conn->readNotifier(this, [this] { readEvents(); });
    return true;
}

bool X11KeyTap::isTrusted()
{
    if (!connect())
        return false;
    // XTEST and the XInput extension must both be present.
    return m_conn->hasExtension("XTEST") && m_conn->hasExtension("XInputExtension");
}

bool X11KeyTap::install()
{
    // Old grabs are released before new ones are taken, and the held lists start empty because the
    // grab steps append to them.
    remove();
    m_held.clear();
    m_heldShortcuts.clear();
    if (!connect())
        return false;
    xcb_connection_t* c = m_conn->get();

    // Detectable auto-repeat: a held key gives presses only, and one release.
    auto use = xcb_xkb_use_extension_reply(
        c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
    if (use && use->supported) {
        const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
        // The reply is only freed; its contents are not examined.
        std::free(xcb_xkb_per_client_flags_reply(
            c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr));
        followLatches();
    }
    std::free(use);

    m_codes.clear();
    for (const auto& key : kFeatureKeys) {
        // The fixed evdev code is always included, and the current keymap adds its own codes for
        // the keysym. A later insert for the same code overwrites an earlier one.
        m_codes.insert(key.evdevKeycode, key.featureCode);
        for (xcb_keycode_t code : m_conn->keycodesForKeysym(key.keysym))
            m_codes.insert(code, key.featureCode);
    }

    // In key code order, so that the keys held elsewhere are named in a stable order.
    QList<quint8> codes = m_codes.keys();
    std::sort(codes.begin(), codes.end());
    m_mouseDevices.clear();
    const std::vector<quint16> devices = mouseKeyboards();
    // Core grabs serve when no mouse device is known or when no device grab was granted.
    if (devices.empty() || !grabOnDevices(devices, codes))
        grabOnCore(codes);
    // Told once, and again when it changes, not at every reinstallation.
    const QString line =
        capturesMouseOnly() ? QStringLiteral("the mouse's keys are taken from %1 alone").arg(m_mouseDevices)
        : m_mouseDevices.isEmpty()
            ? QString()
            : QStringLiteral("%1; the keys are taken from every keyboard").arg(m_mouseDevices);
    // An empty message is stored too, so a device found later is reported.
    if (line != m_deviceLine) {
        m_deviceLine = line;
        if (!line.isEmpty())
            qCInfo(lcKeyTap).noquote() << line;
    }
    // The same key refused on several devices would otherwise be listed once per device.
    m_held.removeDuplicates();
    m_heldShortcuts.removeDuplicates();
    if (!isInstalled())
        return false;
    xcb_flush(c);
    // Replies may have pulled events into the queue: the socket will not tell of those.
    readEvents();
    return true;
}

std::vector<quint16> X11KeyTap::mouseKeyboards()
{
    xcb_connection_t* c = m_conn->get();
    // XInput is queried once per connection, because connect resets m_xiQueried.
    if (!m_xiQueried) {
        m_xiQueried = true;
        const xcb_query_extension_reply_t* xi = xcb_get_extension_data(c, &xcb_input_id);
        auto* version =
            xi && xi->present
                ? xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 0), nullptr)
                : nullptr;
        // The opcode stays 0 without XInput 2, which turns off both device grabs and XInput key
        // handling.
        if (version && version->major_version >= 2)
            m_xiOpcode = xi->major_opcode;
        std::free(version);
    }
    std::vector<quint16> found;
    const QString named = qEnvironmentVariable(kInputDeviceVariable);
    const QStringList& nodes = mouseDeviceNodes();
    // An empty result, which sends install to core grabs, comes when XInput 2 is missing or when
    // neither a named device nor any device node is known.
    if (!m_xiOpcode || (named.isEmpty() && nodes.isEmpty()))
        return found;

    // Created if it does not exist yet; XCB_NONE turns off the node comparison.
    const xcb_atom_t nodeAtom = X11Connection::internAtom(c, "Device Node");
    auto* reply =
        xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr);
    if (!reply)
        return found;
    QStringList seen;
    for (auto it = xcb_input_xi_query_device_infos_iterator(reply); it.rem;
         xcb_input_xi_device_info_next(&it)) {
        const xcb_input_xi_device_info_t* info = it.data;
        // A mouse whose keys and motion share one event node may be a pointer with keys.
        if (info->type != XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD &&
            info->type != XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER &&
            info->type != XCB_INPUT_DEVICE_TYPE_FLOATING_SLAVE)
            continue;
        bool keys = false;
        // Stops at the first key class found.
        for (auto cls = xcb_input_xi_device_info_classes_iterator(info); cls.rem && !keys;
             xcb_input_device_class_next(&cls))
            keys = cls.data->type == XCB_INPUT_DEVICE_CLASS_TYPE_KEY;
        if (!keys)
            continue;
        const QString name = QString::fromUtf8(xcb_input_xi_device_info_name(info),
                                               xcb_input_xi_device_info_name_length(info));
        // A device whose name equals the variable is taken without reading its node.
        bool mouse = !named.isEmpty() && name == named;
        if (!mouse && !nodes.isEmpty() && nodeAtom != XCB_NONE) {
            auto* prop = xcb_input_xi_get_property_reply(
                c, xcb_input_xi_get_property(c, info->deviceid, 0, nodeAtom, XCB_ATOM_ANY, 0, 256), nullptr);
            // Only a byte-string property is compared.
            if (prop && prop->format == 8) {
                const auto* data = static_cast<const char*>(xcb_input_xi_get_property_items(prop));
                // qstrnlen stops at a terminating NUL inside the items, so a NUL-terminated node
                // path compares without its terminator.
                const QString node = QString::fromUtf8(data, qstrnlen(data, prop->num_items));
                mouse = nodes.contains(node);
            }
            std::free(prop);
        }
        if (mouse) {
            found.push_back(info->deviceid);
            seen << QStringLiteral("%1 (%2)").arg(name).arg(info->deviceid);
        }
    }
    std::free(reply);
    // Describes the search result for the log line that install writes when it changes.
    m_mouseDevices =
        found.empty() ? QStringLiteral("none of the X server's keyboards is the mouse's%1")
                            .arg(named.isEmpty() ? QString() : QStringLiteral(" or named \"%1\"").arg(named))
                      : seen.join(QStringLiteral(", "));
    return found;
}

bool X11KeyTap::grabOnDevices(const std::vector<quint16>& devices, const QList<quint8>& codes)
{
    xcb_connection_t* c = m_conn->get();
    const uint32_t mask = XCB_INPUT_XI_EVENT_MASK_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_KEY_RELEASE;
    // A single ANY modifier entry grabs the key under every modifier state.
    const uint32_t anyModifiers = XCB_INPUT_MODIFIER_MASK_ANY;
    QStringList refused;
    QStringList refusedShortcuts;
    for (const quint16 device : devices) {
        for (const quint8 code : codes) {
            xcb_generic_error_t* err = nullptr;
            auto* reply = xcb_input_xi_passive_grab_device_reply(
                c,
                xcb_input_xi_passive_grab_device(c, XCB_CURRENT_TIME, m_conn->root(), XCB_NONE, code, device,
                                                 1, 1, XCB_INPUT_GRAB_TYPE_KEYCODE,
                                                 XCB_INPUT_GRAB_MODE_22_ASYNC, XCB_INPUT_GRAB_MODE_22_ASYNC,
                                                 XCB_INPUT_GRAB_OWNER_NO_OWNER, &mask, &anyModifiers),
                &err);
            // The reply lists the modifier combinations that were not granted.
            const bool granted = reply && reply->num_modifiers == 0;
            std::free(reply);
            // An X error is logged and the grab skipped, without counting the key as held.
            if (err) {
                qCWarning(lcKeyTap) << "grab of key code" << code << "on input device" << device
                                    << "refused, error" << err->error_code;
                std::free(err);
                continue;
            }
            // Granted grabs are recorded for remove, and any stored refusal message is cleared, so
            // a later refusal is logged again.
            if (granted) {
                m_deviceGrabs.emplace_back(device, code);
                m_reported.remove(code);
                continue;
            }
            const QString key = keyName(m_codes.value(code));
            const QString line =
                QStringLiteral("key code %1 (%2) of input device %3 is held by another client")
                    .arg(code)
                    .arg(key)
                    .arg(device);
            // The same message for the same code is logged only once across reinstallations.
            if (m_reported.value(code) != line) {
                m_reported.insert(code, line);
                qCWarning(lcKeyTap).noquote() << line;
            }
            refused << key;
            refusedShortcuts << shortcutKey(code, key);
        }
    }
    // When no device grab succeeded, these refusals are dropped and install falls back to core
    // grabs, which report their own.
    if (m_deviceGrabs.empty())
        return false;
    m_held << refused;
    m_heldShortcuts << refusedShortcuts;
    return true;
}

void X11KeyTap::grabOnCore(const QList<quint8>& codes)
{
    xcb_connection_t* c = m_conn->get();
    for (const quint8 code : codes) {
        // A checked request returns its error; XCB_ACCESS means another client already grabs this
        // key under some modifiers.
        xcb_void_cookie_t cookie = xcb_grab_key_checked(c, 1, m_conn->root(), XCB_MOD_MASK_ANY, code,
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* err = xcb_request_check(c, cookie);
        if (!err) {
            m_grabbed.push_back(code);
            m_reported.remove(code);
            continue;
        }
        const uint8_t error = err->error_code;
        std::free(err);
        // Any other error is logged and the key is left ungrabbed.
        if (error != XCB_ACCESS) {
            qCWarning(lcKeyTap) << "grab of key code" << code << "refused, error" << error;
            continue;
        }
        // Another client holds some combination of this key: take the others one by one.
        if (grabFreeCombinations(code, m_codes.value(code)))
            m_grabbed.push_back(code);
    }
}

QString X11KeyTap::shortcutKey(quint8 code, const QString& key) const
{
    const std::optional<xcb_keysym_t> sym = m_conn->keysymForKeycode(code);
    // Falls back to the feature key's name when the keymap gives no keysym or xkbcommon cannot
    // name it.
    if (!sym || *sym == XKB_KEY_NoSymbol)
        return key;
    char name[64];
    if (xkb_keysym_get_name(*sym, name, sizeof name) <= 0)
        return key;
    return QString::fromLatin1(name);
}

bool X11KeyTap::grabFreeCombinations(quint8 code, quint16 featureCode)
{
    xcb_connection_t* c = m_conn->get();
    std::vector<xcb_void_cookie_t> cookies;
    cookies.reserve(kModifierCombinations);
    // All 256 requests go out before any is checked, so their errors return together rather than
    // in 256 round trips.
    for (int mask = 0; mask < kModifierCombinations; ++mask)
        cookies.push_back(xcb_grab_key_checked(c, 1, m_conn->root(), uint16_t(mask), code,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    QStringList refused;
    // The combinations refused, without the lock modifiers.
    QList<quint16> held;
    for (int mask = 0; mask < kModifierCombinations; ++mask) {
        // Each refused mask is named. held keeps it once without Lock and Mod2, so refusals of
        // Control, Control+Lock and Control+Mod2 leave a single Control entry.
        if (xcb_generic_error_t* err = xcb_request_check(c, cookies[size_t(mask)])) {
            std::free(err);
            refused << xModifierNames(quint16(mask));
            if (!held.contains(quint16(mask) & ~kLockModifiers))
                held << (quint16(mask) & ~kLockModifiers);
        }
    }
    const QString key = keyName(featureCode);
    // All 256 refused means nothing of this key was grabbed, and it is not recorded in m_grabbed.
    const bool all = refused.size() == kModifierCombinations;
    const QString line =
        all ? QStringLiteral("key code %1 (%2) is held by another client with every modifier combination; "
                             "it is not captured")
                  .arg(code)
                  .arg(key)
            : QStringLiteral("key code %1 (%2) with modifiers %3 is held by another client; its other "
                             "combinations are captured")
                  .arg(code)
                  .arg(key, refused.join(QStringLiteral(", ")));
    if (m_reported.value(code) != line) {
        m_reported.insert(code, line);
        qCWarning(lcKeyTap).noquote() << line;
    }
    const QString shortcut = shortcutKey(code, key);
    if (all) {
        m_held << key;
        m_heldShortcuts << shortcut;
        return false;
    }
    // Sorted so the list comes out in a stable order: 0, the bare key, comes before Control at
    // 0x4.
    std::sort(held.begin(), held.end());
    for (quint16 mask : std::as_const(held)) {
        // Mask 0 gives the bare key name, such as "F19".
        m_held << userCombination(mask, key);
        m_heldShortcuts << userCombination(mask, shortcut);
    }
    return true;
}

void X11KeyTap::followLatches()
{
    // Already following on this connection, since connect resets m_xkbEvent.
    if (m_xkbEvent)
        return;
    xcb_connection_t* c = m_conn->get();
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(c, &xcb_xkb_id);
    if (!xkb || !xkb->present)
        return;
    // StateNotify events are asked for only when the modifier or group latches change.
    const uint16_t latches = XCB_XKB_STATE_PART_MODIFIER_LATCH | XCB_XKB_STATE_PART_GROUP_LATCH;
    xcb_xkb_select_events_details_t details = {};
    details.affectState = latches;
    details.stateDetails = latches;
    xcb_void_cookie_t cookie = xcb_xkb_select_events_aux_checked(
        c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0, 0, 0, 0, &details);
    if (xcb_generic_error_t* err = xcb_request_check(c, cookie)) {
        qCWarning(lcKeyTap) << "the X server refused the keyboard's state events, error" << err->error_code;
        std::free(err);
        return;
    }
    // Read once the events are selected: a change in between comes as an event.
    auto* state = xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr);
    if (!state)
        return;
    // The starting latches that later events are compared against to see which ones a key press
    // cleared.
    m_latchedMods = state->latchedMods;
    m_latchedGroup = state->latchedGroup;
    std::free(state);
    // Set last, so XKB events are routed by handleEvent only after the whole setup succeeded.
    m_xkbEvent = xkb->first_event;
}

void X11KeyTap::remove()
{
    // Without a connection or installed grabs, the lists are just emptied.
    if (!m_conn || !isInstalled()) {
        m_grabbed.clear();
        m_deviceGrabs.clear();
        return;
    }
    xcb_connection_t* c = m_conn->get();
    for (quint8 code : m_grabbed)
        xcb_ungrab_key(c, code, m_conn->root(), XCB_MOD_MASK_ANY);
    m_grabbed.clear();
    // A device unplugged since is gone with its grabs; the server's error about it is
    // dropped with the other events the tap does not read.
    const uint32_t anyModifiers = XCB_INPUT_MODIFIER_MASK_ANY;
    for (const auto& [device, code] : m_deviceGrabs)
        xcb_input_xi_passive_ungrab_device(c, m_conn->root(), code, device, 1, XCB_INPUT_GRAB_TYPE_KEYCODE,
                                           &anyModifiers);
    m_deviceGrabs.clear();
    // Flushed because no reply is awaited.
    xcb_flush(c);
}

void X11KeyTap::readEvents()
{
    if (!m_conn)
        return;
    xcb_connection_t* c = m_conn->get();
    // Each event is freed once handled, because xcb_poll_for_event hands over memory allocated
    // with malloc.
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        handleEvent(event);
        std::free(event);
    }
    // The server drops a client's grabs along with the client, so the lists of grabs are simply
    // forgotten.
    if (xcb_connection_has_error(c)) {
        qCWarning(lcKeyTap) << "connection to the X server lost";
        m_notifier.reset();
        m_grabbed.clear();
        m_deviceGrabs.clear();
        m_conn.reset();
    }
}

void X11KeyTap::handleEvent(const void* raw)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(raw);
    const uint8_t type = event->response_type & 0x7f;
    // XKB events share the extension's first event code and are told apart by xkbType.
    if (m_xkbEvent && type == m_xkbEvent) {
        handleXkbEvent(raw);
        return;
    }
    if (type == XCB_GE_GENERIC) {
        const auto* ge = static_cast<const xcb_ge_generic_event_t*>(raw);
        if (!m_xiOpcode || ge->extension != m_xiOpcode ||
            (ge->event_type != XCB_INPUT_KEY_PRESS && ge->event_type != XCB_INPUT_KEY_RELEASE))
            return;
        // A key of the mouse's own device. XInput 2 sends a held key's repeats as presses
        // flagged as repeats, and no release between them.
        const auto* key = static_cast<const xcb_input_key_press_event_t*>(raw);
        // XInput key codes are 32 bits wide; anything above 255 cannot be a grabbed code and
        // becomes 0, meaning no feature key.
        const quint16 code = key->detail <= 255 ? featureKeyCode(quint8(key->detail)) : 0;
        if (code)
            deliver(code, ge->event_type == XCB_INPUT_KEY_PRESS ? kKeyDown : kKeyUp);
        return;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return;
    const auto* key = static_cast<const xcb_key_press_event_t*>(raw);
    const quint16 code = featureKeyCode(key->detail);
    if (!code)
        return;
    // A latch taken by the grabbed press is given back at the release, before the key is
    // delivered.
    if (type == XCB_KEY_RELEASE)
        giveBackLatches();
    deliver(code, type == XCB_KEY_PRESS ? kKeyDown : kKeyUp);
}

void X11KeyTap::handleXkbEvent(const void* raw)
{
    const auto* state = static_cast<const xcb_xkb_state_notify_event_t*>(raw);
    if (state->xkbType != XCB_XKB_STATE_NOTIFY)
        return;
    // The press of a feature key grabbed from every keyboard let go of a latch: the key
    // took it. The same key code of another keyboard, while the keys come from the
    // mouse's own device alone, is that keyboard's own key.
    if (state->eventType == XCB_KEY_PRESS &&
        std::find(m_grabbed.begin(), m_grabbed.end(), state->keycode) != m_grabbed.end()) {
        // Bits latched before and cleared now are the ones the press took: with Shift latched
        // (0x1) and a new latch state of 0, the taken set gains 0x1. Taken bits accumulate until
        // they are given back.
        m_takenMods |= m_latchedMods & ~state->latchedMods;
        if (m_latchedGroup && !state->latchedGroup)
            m_takenGroup = m_latchedGroup;
    }
    // The current latches are tracked for every event, whatever the key.
    m_latchedMods = state->latchedMods;
    m_latchedGroup = state->latchedGroup;
}

void X11KeyTap::giveBackLatches()
{
    // Nothing was taken, so no request is sent.
    if (!m_takenMods && !m_takenGroup)
        return;
    X11Connection::LatchLockState state;
    // Affect and value name the same bits, so only the taken modifiers are latched again and the
    // others keep their state.
    state.affectModLatches = m_takenMods;
    state.modLatches = m_takenMods;
    state.groupLatch = m_takenGroup;
    X11Connection::sendLatchLockState(m_conn->get(), state);
    xcb_flush(m_conn->get());
    // Cleared so each taken latch is given back only once.
    m_takenMods = 0;
    m_takenGroup = 0;
}
