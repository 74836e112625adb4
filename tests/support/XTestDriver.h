#pragma once

#include <QtGlobal>

#include <memory>

class X11Connection;

// Presses raw X key codes through XTest, as the mouse's keys arrive (196/197/198
// carry F18/F19/F20 under the evdev keymap; xdotool resolves keysyms and misses them),
// and moves the pointer and presses its buttons.
class XTestDriver
{
public:
    XTestDriver();
    // Keys and buttons from another device pair's XTest devices (XTestDevicePair): the
    // pair of `masterPointer` is made this client's own, as XTest sends from it then.
    explicit XTestDriver(quint16 masterPointer);
    ~XTestDriver();

    bool isValid() const;
    void press(quint8 keycode);
    void release(quint8 keycode);
    void tap(quint8 keycode) { press(keycode), release(keycode); }
    void movePointer(int x, int y);
    // Mouse buttons as the pointer device sends them (1 left, 3 right).
    void pressButton(quint8 button);
    void releaseButton(quint8 button);
    // Waits until the server has handled every request sent so far.
    void sync();

private:
    std::unique_ptr<X11Connection> m_conn;
    // The server refused the device pair asked for.
    bool m_deviceRefused = false;
};
