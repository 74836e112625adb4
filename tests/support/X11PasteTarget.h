#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class X11Connection;

// Another X client that behaves like an application in front: a focused window that,
// on Control-V, asks the owner of the CLIPBOARD selection for its text (UTF8_STRING)
// and records what it receives. It takes one paste at a time, in order, and can be
// made slow to fetch. Its events are handled whenever received() is called.
// Like the toolkits, it takes the key of a shortcut from any group of the keyboard map
// (Control and the key that carries "v" in any layout) and follows changes of the map.
class X11PasteTarget
{
public:
    // The chord the target pastes on; the other one is a stray key to it (a terminal
    // passes Control-V to its program).
    enum class Paste { ControlV, ControlShiftV };
    // Where the input focus is put: on the client window itself, on a child of it, or on
    // a frame around it, as window managers do.
    enum class Focus { Client, Child, Frame };

    explicit X11PasteTarget(int fetchDelayMs = 0);
    // A client with the WM_CLASS `instance` and `className` (none when both are empty).
    X11PasteTarget(const QByteArray& instance, const QByteArray& className, Paste paste,
                   Focus focus = Focus::Client);
    ~X11PasteTarget();

    bool isValid() const;
    void focus();
    // The texts pasted so far, in order.
    const QStringList& received();
    // Presses of the paste chord seen so far.
    int pastes() const { return m_pastes; }
    // Key presses other than modifiers and the paste chord, as "keycode/state".
    QStringList strayKeys();

private:
    void create(const QByteArray& wmClass);
    void pump();
    void requestText();
    void readMapping();
    bool carries(quint8 keycode, quint32 keysym) const;
    bool isModifier(quint8 keycode) const;

    std::unique_ptr<X11Connection> m_conn;
    quint32 m_window = 0;
    quint32 m_focusWindow = 0;
    Paste m_paste = Paste::ControlV;
    Focus m_focus = Focus::Client;
    quint8 m_firstKeycode = 0;
    int m_perCode = 0;
    std::vector<quint32> m_syms;
    QStringList m_stray;
    quint32 m_clipboard = 0;
    quint32 m_utf8 = 0;
    quint32 m_property = 0;
    int m_fetchDelayMs = 0;
    int m_pastes = 0;
    int m_waitingPastes = 0;
    bool m_transferring = false;
    QElapsedTimer m_sinceKey;
    QStringList m_received;
};
