#pragma once

#include <QByteArray>
#include <QString>

#include <xcb/xcb.h>

#include <optional>
#include <vector>

// A connection of our own to the X server of $DISPLAY, independent of the Qt
// platform plugin, so that key capture and synthetic keys work whatever Qt draws on.
class X11Connection
{
public:
    explicit X11Connection(const QByteArray& display = {});
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    bool isValid() const { return m_conn != nullptr; }
    xcb_connection_t* get() const { return m_conn; }
    xcb_window_t root() const { return m_root; }
    bool hasExtension(const char* name) const;

    // The keyboard mapping of the server: `perCode` keysyms for each key code from
    // `first` on, row after row; empty (perCode 0) when it cannot be read.
    struct KeyboardMapping
    {
        xcb_keycode_t first = 0;
        int perCode = 0;
        std::vector<xcb_keysym_t> syms;
    };
    KeyboardMapping keyboardMapping() const;

    // Key codes whose first keysyms include `keysym` under the current keyboard mapping.
    std::vector<xcb_keycode_t> keycodesForKeysym(xcb_keysym_t keysym) const;
    std::optional<xcb_keysym_t> keysymForKeycode(xcb_keycode_t code) const;

private:
    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_root = XCB_NONE;
};
