#pragma once

#include "support/XvfbServer.h"

#include <QRect>
#include <QString>

// A private X server (Xvfb, 2880x900x24) whose screen RandR splits into two monitors side
// by side, as a desktop of two monitors is: LEFT (1440x900 at 0,0), on the server's output,
// and RIGHT (1440x900 at 1440,0). DISPLAY points at it while it runs.
class TwoMonitorDisplay
{
public:
    static constexpr QRect kLeft{0, 0, 1440, 900};
    static constexpr QRect kRight{1440, 0, 1440, 900};

    // Empty once the server runs with both monitors and nothing else; else what went
    // wrong.
    QString start();
    QByteArray display() const { return m_server.display(); }

private:
    XvfbServer m_server;
};
