#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <memory>

class X11Connection;

// Another X client that behaves like an application in front: a focused window that,
// on Control-V, asks the owner of the CLIPBOARD selection for its text (UTF8_STRING)
// and records what it receives. It takes one paste at a time, in order, and can be
// made slow to fetch. Its events are handled whenever received() is called.
class X11PasteTarget
{
public:
    explicit X11PasteTarget(int fetchDelayMs = 0);
    ~X11PasteTarget();

    bool isValid() const;
    void focus();
    // The texts pasted so far, in order.
    const QStringList& received();
    // Control-V presses seen so far.
    int pastes() const { return m_pastes; }

private:
    void pump();
    void requestText();

    std::unique_ptr<X11Connection> m_conn;
    quint32 m_window = 0;
    quint32 m_clipboard = 0;
    quint32 m_utf8 = 0;
    quint32 m_property = 0;
    quint8 m_vKey = 0;
    int m_fetchDelayMs = 0;
    int m_pastes = 0;
    int m_waitingPastes = 0;
    bool m_transferring = false;
    QElapsedTimer m_sinceKey;
    QStringList m_received;
};
