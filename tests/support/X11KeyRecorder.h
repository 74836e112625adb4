#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

class X11Connection;

// Another X client: a window of its own that holds the input focus and records the
// key events it receives, so tests can tell which keys reach other applications.
class X11KeyRecorder
{
public:
    struct Key
    {
        bool press;
        quint8 keycode;
    };

    X11KeyRecorder();
    ~X11KeyRecorder();

    bool isValid() const;
    // Gives the recorder's window the input focus.
    void focus();
    // The recorder's window holds the input focus.
    bool hasFocus() const;
    // Reads what has arrived so far.
    const std::vector<Key>& keys();
    int presses(quint8 keycode);
    int releases(quint8 keycode);

private:
    std::unique_ptr<X11Connection> m_conn;
    quint32 m_window = 0;
    std::vector<Key> m_keys;
};
