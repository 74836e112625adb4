#pragma once

#include "platform/Clipboard.h"

#include <QAbstractNativeEventFilter>
#include <QTimer>

#include <xcb/xcb.h>

#include <functional>
#include <vector>

// The X11 CLIPBOARD selection through QClipboard. X11 hands clipboard content over only
// when it is asked for, so it watches the selection requests that reach this application
// from the program of the paste window (told apart from other programs, clipboard managers
// among them, by the resource-id base of the requestor's window): whether that program
// asked which types there are, and whether, after the keystroke, it was answered a text
// type and then asked nothing more for a moment (some ask several times for one paste).
class X11Clipboard : public Clipboard, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit X11Clipboard(QObject* parent = nullptr);
    ~X11Clipboard() override;

    QString text() const override;
    void setText(const QString& text) override;
    void clear() override;
    void awaitPaste(quint64 window) override;
    void pastePosted() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    bool isText(xcb_atom_t target) const;
    void afterQt(std::function<void()> handle);
    void typesAsked();
    void askedAfterPaste(bool text);
    void quiet();

    xcb_connection_t* m_conn = nullptr;
    bool m_watching = false;
    quint32 m_idMask = 0;
    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_targets = XCB_NONE;
    std::vector<xcb_atom_t> m_textTypes;
    // The resource-id base of the paste window's program; 0 when no paste is awaited.
    quint32 m_pasteBase = 0;
    // Counts the pastes awaited, so that what was queued for one is not taken for the next.
    quint64 m_generation = 0;
    bool m_posted = false;
    bool m_textAnswered = false;
    QTimer m_quiet;
};
