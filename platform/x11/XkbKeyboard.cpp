#include "platform/x11/XkbKeyboard.h"

#include <QLoggingCategory>

// xkb.h names a member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcSynth)

namespace {

// X11 modifier masks, which are the real modifiers of a keymap read from the server.
constexpr xkb_mod_mask_t kShift = XCB_MOD_MASK_SHIFT;
constexpr xkb_mod_mask_t kControl = XCB_MOD_MASK_CONTROL;
// What a chord must not carry besides its own: Shift, Control, Alt, Super, AltGr and the
// like (Lock and Num Lock only change what letters come out).
constexpr xkb_mod_mask_t kChordMods = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 |
                                      XCB_MOD_MASK_3 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5;
// How many keys of each kind a chord is planned with: the keys carrying the letter, and
// those setting Control and Shift. Enough for both sides and the layout options; few
// enough that a keymap with scores of such keys is planned at once.
constexpr size_t kLetterKeys = 4;
constexpr size_t kModifierKeys = 4;
// The AccessX options that belong to StickyKeys: two keys pressed together turn it off, and
// a modifier key tapped twice locks its modifier.
constexpr uint16_t kStickyKeysOptions = XCB_XKB_AX_OPTION_TWO_KEYS | XCB_XKB_AX_OPTION_LATCH_TO_LOCK;

struct StateDeleter
{
    void operator()(xkb_state* s) const { xkb_state_unref(s); }
};
using StatePtr = std::unique_ptr<xkb_state, StateDeleter>;

} // namespace

XkbKeyboard::XkbKeyboard(xcb_connection_t* c) : m_conn(c)
{
    uint16_t major = 0;
    uint16_t minor = 0;
    uint8_t firstError = 0;
    if (!xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, &major, &minor, &m_firstEvent,
                                     &firstError)) {
        qCWarning(lcSynth) << "the X server has no usable XKB extension";
        return;
    }
    m_device = xkb_x11_get_core_keyboard_device_id(c);
    m_context = xkb_context_new(
        xkb_context_flags(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (m_device < 0 || !m_context)
        return;
    const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                            XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    const uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                              XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                              XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                              XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    const uint16_t stateParts = XCB_XKB_STATE_PART_MODIFIER_BASE | XCB_XKB_STATE_PART_MODIFIER_LATCH |
                                XCB_XKB_STATE_PART_MODIFIER_LOCK | XCB_XKB_STATE_PART_GROUP_BASE |
                                XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
    xcb_xkb_select_events_details_t details = {};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.affectState = stateParts;
    details.stateDetails = stateParts;
    xcb_void_cookie_t cookie = xcb_xkb_select_events_aux_checked(c, xcb_xkb_device_spec_t(m_device), events,
                                                                 0, 0, mapParts, mapParts, &details);
    if (xcb_generic_error_t* err = xcb_request_check(c, cookie)) {
        qCWarning(lcSynth) << "the X server refused the keyboard's events, error" << err->error_code;
        std::free(err);
        return;
    }
    reload();
}

XkbKeyboard::~XkbKeyboard()
{
    xkb_state_unref(m_state);
    xkb_keymap_unref(m_keymap);
    xkb_context_unref(m_context);
}

bool XkbKeyboard::reload()
{
    if (!m_context || m_device < 0)
        return false;
    xkb_keymap* keymap =
        xkb_x11_keymap_new_from_device(m_context, m_conn, m_device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_state* state = keymap ? xkb_x11_state_new_from_device(keymap, m_conn, m_device) : nullptr;
    if (!state) {
        xkb_keymap_unref(keymap);
        qCWarning(lcSynth) << "the keyboard map could not be read";
        return false;
    }
    xkb_state_unref(m_state);
    xkb_keymap_unref(m_keymap);
    m_keymap = keymap;
    m_state = state;
    return true;
}

XkbKeyboard::Change XkbKeyboard::handle(const xcb_generic_event_t* event)
{
    if (!m_state || (event->response_type & 0x7f) != m_firstEvent)
        return Change::None;
    // Every XKB event starts alike: its own type, then the device after the time.
    const auto* any = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
    if (any->deviceID != m_device)
        return Change::None;
    switch (any->xkbType) {
    case XCB_XKB_NEW_KEYBOARD_NOTIFY:
    case XCB_XKB_MAP_NOTIFY:
        reload();
        return Change::Keymap;
    case XCB_XKB_STATE_NOTIFY:
        xkb_state_update_mask(m_state, any->baseMods, any->latchedMods, any->lockedMods,
                              xkb_layout_index_t(any->baseGroup), xkb_layout_index_t(any->latchedGroup),
                              any->lockedGroup);
        return Change::State;
    default:
        return Change::None;
    }
}

uint16_t XkbKeyboard::heldModifiers() const
{
    if (!m_state)
        return 0;
    return uint16_t(xkb_state_serialize_mods(m_state, XKB_STATE_MODS_DEPRESSED) & kChordMods);
}

XkbKeyboard::Snapshot XkbKeyboard::snapshotOf(xkb_state* state)
{
    return {xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
            xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
            xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED),
            xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_DEPRESSED),
            xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_LATCHED),
            xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_LOCKED)};
}

XkbKeyboard::Snapshot XkbKeyboard::snapshot() const
{
    return snapshotOf(m_state);
}

xkb_state* XkbKeyboard::copyOf(const Snapshot& s) const
{
    xkb_state* state = xkb_state_new(m_keymap);
    if (state)
        xkb_state_update_mask(state, s.depressed, s.latched, s.locked, s.depressedLayout, s.latchedLayout,
                              s.lockedLayout);
    return state;
}

std::vector<xcb_keycode_t> XkbKeyboard::keysCarrying(xkb_keysym_t keysym, const Snapshot& s) const
{
    StatePtr state(copyOf(s));
    if (!state)
        return {};
    std::vector<std::pair<xkb_level_index_t, xcb_keycode_t>> found;
    const xkb_keycode_t last = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(m_keymap), 255);
    for (xkb_keycode_t code = xkb_keymap_min_keycode(m_keymap); code <= last; ++code) {
        // The layout the key takes in this state (a key with fewer layouts wraps around).
        const xkb_layout_index_t layout = xkb_state_key_get_layout(state.get(), code);
        if (layout == XKB_LAYOUT_INVALID)
            continue;
        const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(m_keymap, code, layout);
        for (xkb_level_index_t level = 0; level < levels; ++level) {
            const xkb_keysym_t* syms = nullptr;
            const int n = xkb_keymap_key_get_syms_by_level(m_keymap, code, layout, level, &syms);
            if (std::find(syms, syms + std::max(n, 0), keysym) != syms + std::max(n, 0)) {
                found.emplace_back(level, xcb_keycode_t(code));
                break;
            }
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<xcb_keycode_t> keys;
    for (size_t i = 0; i < found.size() && i < kLetterKeys; ++i)
        keys.push_back(found[i].second);
    return keys;
}

bool XkbKeyboard::typesCharacter(xkb_keycode_t code, xkb_layout_index_t layout) const
{
    const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(m_keymap, code, layout);
    for (xkb_level_index_t level = 0; level < levels; ++level) {
        const xkb_keysym_t* syms = nullptr;
        const int n = xkb_keymap_key_get_syms_by_level(m_keymap, code, layout, level, &syms);
        if (std::any_of(syms, syms + std::max(n, 0),
                        [](xkb_keysym_t sym) { return xkb_keysym_to_utf32(sym); }))
            return true;
    }
    return false;
}

std::vector<xcb_keycode_t> XkbKeyboard::keysSetting(xkb_mod_mask_t mod, const Snapshot& s) const
{
    StatePtr current(copyOf(s));
    if (!current)
        return {};
    // The keys carrying the modifier's own keysyms on their first level first, then the
    // others, each in the order of their codes.
    const xkb_keysym_t left = mod == kShift ? XKB_KEY_Shift_L : XKB_KEY_Control_L;
    const xkb_keysym_t right = mod == kShift ? XKB_KEY_Shift_R : XKB_KEY_Control_R;
    std::vector<xcb_keycode_t> named;
    std::vector<xcb_keycode_t> others;
    const xkb_keycode_t last = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(m_keymap), 255);
    for (xkb_keycode_t code = xkb_keymap_min_keycode(m_keymap); code <= last; ++code) {
        const xkb_layout_index_t layout = xkb_state_key_get_layout(current.get(), code);
        if (layout == XKB_LAYOUT_INVALID || typesCharacter(code, layout))
            continue;
        const xkb_keysym_t* syms = nullptr;
        const int n = xkb_keymap_key_get_syms_by_level(m_keymap, code, layout, 0, &syms);
        const bool isNamed = n == 1 && (syms[0] == left || syms[0] == right);
        (isNamed ? named : others).push_back(xcb_keycode_t(code));
    }
    named.insert(named.end(), others.begin(), others.end());
    std::vector<xcb_keycode_t> keys;
    for (xcb_keycode_t code : named) {
        if (keys.size() == kModifierKeys)
            break;
        StatePtr state(copyOf(s));
        if (!state)
            break;
        xkb_state_update_key(state.get(), code, XKB_KEY_DOWN);
        Snapshot pressed = snapshotOf(state.get());
        const bool setsIt = pressed.depressed == (s.depressed | mod) && (s.depressed & mod) == 0;
        pressed.depressed = s.depressed;
        if (!setsIt || !(pressed == s))
            continue;
        xkb_state_update_key(state.get(), code, XKB_KEY_UP);
        if (snapshotOf(state.get()) == s)
            keys.push_back(code);
    }
    return keys;
}

bool XkbKeyboard::proves(const std::vector<Step>& steps, xcb_keycode_t key, xkb_keysym_t keysym,
                         xkb_mod_mask_t want, const Snapshot& s) const
{
    StatePtr state(copyOf(s));
    if (!state)
        return false;
    const xkb_layout_index_t layout = xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE);
    const xkb_mod_mask_t before = xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_EFFECTIVE);
    for (const Step& step : steps) {
        if (step.press && step.code == key) {
            // What the window sees with the key: the modifiers asked for and no other, in
            // the layout it had, and the key giving the keysym.
            const xkb_mod_mask_t mods = xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_EFFECTIVE);
            if ((mods & kChordMods) != ((before & kChordMods) | want))
                return false;
            if (xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE) != layout)
                return false;
            if (xkb_keysym_to_lower(xkb_state_key_get_one_sym(state.get(), key)) != keysym)
                return false;
        }
        xkb_state_update_key(state.get(), step.code, step.press ? XKB_KEY_DOWN : XKB_KEY_UP);
    }
    return snapshotOf(state.get()) == s;
}

std::optional<XkbKeyboard::Chord> XkbKeyboard::chordFor(xkb_keysym_t keysym, bool shift) const
{
    if (!m_state)
        return std::nullopt;
    // The key's press would use up every latch, and a locked Shift, Control, Alt or the
    // like would join the chord: they are set aside for it, and the chord is planned on
    // the state the server has then.
    const Snapshot now = snapshot();
    Chord aside;
    aside.latchedMods = uint16_t(now.latched & 0xff);
    aside.latchedGroup = int16_t(now.latchedLayout);
    aside.lockedMods = uint16_t(now.locked & kChordMods);
    Snapshot s = now;
    s.latched = 0;
    s.latchedLayout = 0;
    s.locked &= ~kChordMods;

    const std::vector<xcb_keycode_t> keys = keysCarrying(keysym, s);
    if (keys.empty())
        return std::nullopt;
    const xkb_mod_mask_t want = kControl | (shift ? kShift : 0);
    const std::vector<xcb_keycode_t> controls = keysSetting(kControl, s);
    const std::vector<xcb_keycode_t> shifts = shift ? keysSetting(kShift, s) : std::vector<xcb_keycode_t>{0};
    for (xcb_keycode_t key : keys) {
        for (xcb_keycode_t control : controls) {
            for (xcb_keycode_t sh : shifts) {
                // Control first, then Shift inside it; else the other way round.
                std::vector<std::vector<xcb_keycode_t>> orders{{control}};
                if (shift)
                    orders = {{control, sh}, {sh, control}};
                for (const auto& mods : orders) {
                    Chord chord = aside;
                    for (xcb_keycode_t m : mods)
                        chord.steps.push_back({m, true});
                    chord.steps.push_back({key, true});
                    chord.steps.push_back({key, false});
                    for (auto m = mods.rbegin(); m != mods.rend(); ++m)
                        chord.steps.push_back({*m, false});
                    if (proves(chord.steps, key, keysym, want, s))
                        return chord;
                }
            }
        }
    }
    // Every press of these keys changes the layout or a lock (Control+Shift switching
    // the layout, say), or no key sets the modifier without typing a character: the
    // modifiers are latched for the key instead.
    Snapshot latched = s;
    latched.latched = want;
    for (xcb_keycode_t key : keys) {
        StatePtr state(copyOf(latched));
        if (!state)
            break;
        const xkb_mod_mask_t mods = xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_EFFECTIVE);
        if ((mods & kChordMods) != ((s.depressed & kChordMods) | want))
            continue;
        if (xkb_keysym_to_lower(xkb_state_key_get_one_sym(state.get(), key)) != keysym)
            continue;
        Chord chord = aside;
        chord.steps = {{key, true}, {key, false}};
        chord.latch = uint16_t(want);
        return chord;
    }
    return std::nullopt;
}

std::optional<uint16_t> XkbKeyboard::stickyKeysOptions() const
{
    if (m_device < 0)
        return std::nullopt;
    auto* controls = xcb_xkb_get_controls_reply(
        m_conn, xcb_xkb_get_controls(m_conn, xcb_xkb_device_spec_t(m_device)), nullptr);
    if (!controls)
        return std::nullopt;
    const bool on = controls->enabledControls & XCB_XKB_BOOL_CTRL_STICKY_KEYS;
    const uint16_t options = controls->accessXOption & kStickyKeysOptions;
    std::free(controls);
    if (!on)
        return std::nullopt;
    return options;
}

void XkbKeyboard::setStickyKeysOptions(uint16_t options) const
{
    if (m_device < 0)
        return;
    // With StickyKeys named among the controls changed and no control switched on or off,
    // the server takes only its options from the request.
    const uint8_t perKeyRepeat[32] = {};
    xcb_xkb_set_controls(m_conn, xcb_xkb_device_spec_t(m_device), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                         options & kStickyKeysOptions, 0, 0, XCB_XKB_BOOL_CTRL_STICKY_KEYS, 0, 0, 0, 0, 0, 0,
                         0, 0, 0, 0, 0, 0, 0, 0, perKeyRepeat);
}

std::vector<xcb_keycode_t> XkbKeyboard::modifierKeys(const std::vector<xcb_keycode_t>& down,
                                                     uint16_t mods) const
{
    std::vector<xcb_keycode_t> keys;
    if (!m_state)
        return keys;
    Snapshot none = snapshot();
    none.depressed = 0;
    for (xcb_keycode_t code : down) {
        StatePtr state(copyOf(none));
        if (!state)
            break;
        xkb_state_update_key(state.get(), code, XKB_KEY_DOWN);
        if (xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_DEPRESSED) & mods)
            keys.push_back(code);
    }
    return keys;
}
