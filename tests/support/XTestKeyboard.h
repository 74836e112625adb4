#pragma once

#include <QString>

#include <memory>
#include <vector>

class X11Connection;

// The keyboard of the X server of $DISPLAY driven through XTest, as a user types: each
// character is the key that carries it under the current keymap, with Shift where it
// is the key's second level. A character no key carries (CJK punctuation, say) is put
// on a spare key code, as input methods do; the codes this keyboard took are spare
// again once it is gone, so that the next test finds as many as the first.
class XTestKeyboard
{
public:
    XTestKeyboard();
    ~XTestKeyboard();

    bool isValid() const;
    // Types `text` into the window that has the keyboard focus; false when a character
    // could not be typed.
    bool type(const QString& text);
    // Presses and releases the key of an X keysym (XK_BackSpace, XK_Return, ...).
    bool tapKeysym(quint32 keysym);

private:
    struct Key
    {
        quint8 code = 0;
        bool shift = false;
    };
    bool keyFor(quint32 keysym, Key* key);
    bool press(const Key& key);
    void sync() const;

    std::unique_ptr<X11Connection> m_conn;
    std::vector<quint8> m_borrowed;
    int m_perCode = 0;
};
