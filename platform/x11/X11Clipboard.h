#pragma once

#include "platform/Clipboard.h"

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

// The X11 CLIPBOARD selection through QClipboard. It watches the selection requests
// that reach this application, so that it can tell when another program has fetched
// the text (X11 hands clipboard content over only when it is asked for).
class X11Clipboard : public Clipboard, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit X11Clipboard(QObject* parent = nullptr);
    ~X11Clipboard() override;

    QString text() const override;
    void setText(const QString& text) override;
    void clear() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    bool m_watching = false;
    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_targets = XCB_NONE;
    xcb_atom_t m_timestamp = XCB_NONE;
};
