#pragma once

#include <QByteArray>
#include <QProcess>

// A private X server (Xvfb, 1440x900x24, no TCP) for one test process; DISPLAY
// points at it while it runs.
class XvfbServer
{
public:
    XvfbServer() = default;
    ~XvfbServer();

    bool start(const QString& screen = QStringLiteral("1440x900x24"));
    QByteArray display() const { return m_display; }

private:
    QProcess m_process;
    QByteArray m_display;
    QByteArray m_savedDisplay;
};
