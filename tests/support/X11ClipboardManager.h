#pragma once

#include <QStringList>

#include <memory>

class QSocketNotifier;
class X11Connection;

// A clipboard manager, as desktops run one: at every change of the CLIPBOARD owner it
// asks for the types, then for the text, and keeps a copy; it never takes the clipboard
// itself. Its events are handled from the event loop of the test.
class X11ClipboardManager
{
public:
    X11ClipboardManager();
    ~X11ClipboardManager();

    bool isValid() const;
    // The texts copied so far, in order.
    const QStringList& copies() const { return m_copies; }

private:
    void pump();

    std::unique_ptr<X11Connection> m_conn;
    std::unique_ptr<QSocketNotifier> m_notifier;
    quint32 m_window = 0;
    quint32 m_clipboard = 0;
    quint32 m_targets = 0;
    quint32 m_utf8 = 0;
    quint32 m_property = 0;
    quint8 m_xfixesEvent = 0;
    QStringList m_copies;
};
