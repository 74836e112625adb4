#pragma once

#include <QString>
#include <QStringList>

// The visible windows of the X server, as xdotool finds them: their window ids.
class VisibleWindows
{
public:
    // The visible windows named exactly `name`.
    static QStringList named(const QString& name);
    // The visible windows of the process `pid`.
    static QStringList ofProcess(qint64 pid);
};
