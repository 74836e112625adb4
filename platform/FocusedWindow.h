#pragma once

#include <QObject>
#include <QRect>

// The window the user is in: the client window that holds the keyboard focus, where a
// paste would go. The floating windows of a run stand on its screen.
class FocusedWindow : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~FocusedWindow() override = default;

    // Its frame on the desktop, in the device-independent pixels of Qt's screens; empty
    // when no window has the focus or where it stands cannot be told.
    virtual QRect frame() = 0;
};
