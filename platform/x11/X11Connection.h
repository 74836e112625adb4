#pragma once

#include <QByteArray>
#include <QString>

#include <xcb/xcb.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLoggingCategory;
class QObject;
class QSocketNotifier;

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
    // A notifier that calls `onReadable` (in `context`) whenever events wait on the
    // connection.
    std::unique_ptr<QSocketNotifier> readNotifier(QObject* context, std::function<void()> onReadable) const;

    // A new connection whose server has the extension `ext`, its data in `*data`; null when
    // $DISPLAY cannot be reached, or when the server lacks the extension, which is told in
    // `category` as "the X server has no `name` extension".
    static std::unique_ptr<X11Connection> openWith(xcb_extension_t* ext, const char* name,
                                                   const QLoggingCategory& category,
                                                   const xcb_query_extension_reply_t** data);
    // Whether `conn` exists, is connected and the server has not broken it off.
    static bool isOpen(const X11Connection* conn);
    // The atom of `name` on `c`, made where it does not exist yet; XCB_NONE on failure.
    static xcb_atom_t internAtom(xcb_connection_t* c, const char* name);

    // The keyboard mapping of the server: `perCode` keysyms for each key code from
    // `first` on, row after row; empty (perCode 0) when it cannot be read.
    struct KeyboardMapping
    {
        xcb_keycode_t first = 0;
        int perCode = 0;
        std::vector<xcb_keysym_t> syms;
    };
    KeyboardMapping keyboardMapping() const;

    // An XKB LatchLockState request for the core keyboard, as the fields of the protocol
    // name them. libxcb's form of the request has no field for the latched modifiers (it
    // sits in a pad), so it is put together here, as the generated code does.
    struct LatchLockState
    {
        uint8_t affectModLocks = 0;
        uint8_t modLocks = 0;
        bool lockGroup = false;
        uint8_t groupLock = 0;
        uint8_t affectModLatches = 0;
        uint8_t modLatches = 0;
        // A layout latch, added by the server to the one it has; 0 for none.
        int16_t groupLatch = 0;
    };
    static xcb_void_cookie_t sendLatchLockState(xcb_connection_t* c, const LatchLockState& state,
                                                bool checked = false);

    // Key codes whose first keysyms include `keysym` under the current keyboard mapping.
    std::vector<xcb_keycode_t> keycodesForKeysym(xcb_keysym_t keysym) const;
    std::optional<xcb_keysym_t> keysymForKeycode(xcb_keycode_t code) const;

private:
    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_root = XCB_NONE;
};
