#pragma once

#include <QPointF>
#include <QtGlobal>

// One left-button event of the global mouse monitors: where the pointer was, in
// screen coordinates of device-independent pixels (origin top-left), and the X server
// time of the event in milliseconds.
struct MouseEvent
{
    QPointF location;
    quint32 time = 0;
};
