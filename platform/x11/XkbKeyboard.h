#pragma once

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <optional>
#include <vector>

// The X server's core keyboard as XKB describes it, seen over one connection: its keymap
// and state, kept current from the XKB events of that connection (a new keyboard, a
// changed map, a changed state). It plans keystrokes on a copy of the state before they
// are posted, so that a chord gives what it is meant to and leaves the layout, the
// latches and the locks as they were, whatever the layout options put on the keys.
class XkbKeyboard
{
public:
    // Sets up XKB on `c`, selects its events there and reads the keymap and state;
    // isValid() tells whether that worked.
    explicit XkbKeyboard(xcb_connection_t* c);
    ~XkbKeyboard();
    XkbKeyboard(const XkbKeyboard&) = delete;
    XkbKeyboard& operator=(const XkbKeyboard&) = delete;

    bool isValid() const { return m_state != nullptr; }

    enum class Change {
        None,
        State,  // the held, latched or locked modifiers or the layout
        Keymap, // the keymap (read again)
    };
    // Takes in one event of the connection; what it changed (None for an event that is
    // not XKB's).
    Change handle(const xcb_generic_event_t* event);
    // Reads the keymap and state again, as after a change of the map made on this
    // connection; false when that fails (the previous ones stay).
    bool reload();

    // The real modifiers the user holds now (as X11 masks), Lock and Num Lock aside.
    uint16_t heldModifiers() const;

    struct Step
    {
        xcb_keycode_t code;
        bool press;
    };
    struct Chord
    {
        // Presses and releases, in order.
        std::vector<Step> steps;
        // Modifiers (X11 masks) to latch for the key instead of pressing their keys; 0 when
        // the keys do.
        uint16_t latch = 0;
        // What the user has latched or locked that the key would use up or that would
        // change the chord: set aside before the chord and put back after it. Every
        // latched modifier and the latched layout (the key's press would use them up), and
        // the locked modifiers among Shift, Control, Alt and the like (Lock and Num Lock
        // only change letters and stay).
        uint16_t latchedMods = 0;
        int16_t latchedGroup = 0;
        uint16_t lockedMods = 0;
        // Whether anything is latched or set aside around the keys.
        bool touchesLatchesOrLocks() const { return latch || latchedMods || latchedGroup || lockedMods; }
    };
    // The first chord that gives Control (and Shift when `shift`) and no other modifier
    // with a key of the active layout that carries `keysym`, and leaves the layout, latches
    // and locks unchanged, proven on a copy of the state as the server will have it once
    // the latches and locks of the chord are set aside: Control and Shift keys taken from
    // the keymap (either side, whatever keysym they carry, those carrying Control_L,
    // Control_R, Shift_L or Shift_R first; none that also types a character), in either
    // order; where no such press is clean, the modifiers latched instead. A few of the
    // keys of each kind are tried, however many the keymap has. None when no key of the
    // active layout carries `keysym` or nothing comes out clean.
    std::optional<Chord> chordFor(xkb_keysym_t keysym, bool shift) const;
    // The StickyKeys options (XKB's AccessX option bits, two keys pressed together turning
    // it off among them) as the server has them now; none when StickyKeys is off or the
    // controls cannot be read.
    std::optional<uint16_t> stickyKeysOptions() const;
    // Sets the StickyKeys options (and nothing else) to those of `options`; the server
    // takes it in order with the keys sent after it on the connection.
    void setStickyKeysOptions(uint16_t options) const;
    // Those of `down` (keys held now) whose press sets one of the modifiers `mods`.
    std::vector<xcb_keycode_t> modifierKeys(const std::vector<xcb_keycode_t>& down, uint16_t mods) const;

private:
    struct Snapshot
    {
        xkb_mod_mask_t depressed, latched, locked;
        xkb_layout_index_t depressedLayout, latchedLayout, lockedLayout;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() const;
    static Snapshot snapshotOf(xkb_state* state);
    // A new state of the keymap in `s`.
    xkb_state* copyOf(const Snapshot& s) const;
    // A few keys whose press alone sets exactly the modifier `mod` (Control or Shift) on
    // top of `s`, whose release gives `s` back and that type no character; those carrying
    // the modifier's own keysyms first.
    std::vector<xcb_keycode_t> keysSetting(xkb_mod_mask_t mod, const Snapshot& s) const;
    // Whether a level of `code` in `layout` carries a keysym that types a character.
    bool typesCharacter(xkb_keycode_t code, xkb_layout_index_t layout) const;
    // A few keys of the layout active in `s` that carry `keysym`, those with it on a lower
    // level first.
    std::vector<xcb_keycode_t> keysCarrying(xkb_keysym_t keysym, const Snapshot& s) const;
    bool proves(const std::vector<Step>& steps, xcb_keycode_t key, xkb_keysym_t keysym, xkb_mod_mask_t want,
                const Snapshot& s) const;

    xcb_connection_t* m_conn;
    int32_t m_device = -1;
    uint8_t m_firstEvent = 0;
    xkb_context* m_context = nullptr;
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_state = nullptr;
};
