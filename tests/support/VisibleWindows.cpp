/*
 * Runs xdotool search limited to visible windows and returns the window ids it prints, one per
 * line.
 */
#include "support/VisibleWindows.h"

#include <QProcess>

namespace {

QStringList search(const QStringList& criteria)
{
    QProcess x;
    x.start(QStringLiteral("xdotool"),
            QStringList{QStringLiteral("search"), QStringLiteral("--onlyvisible")} + criteria);
    // The exit status is not checked: whatever xdotool printed within 5 s is split into ids, and
    // no output gives an empty list.
    x.waitForFinished(5000);
    return QString::fromUtf8(x.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

QStringList VisibleWindows::named(const QString& name)
{
    // The name becomes a pattern between ^ and $, so it must match the whole window name.
    return search({QStringLiteral("--name"), QStringLiteral("^%1$").arg(name)});
}

QStringList VisibleWindows::ofProcess(qint64 pid)
{
    return search({QStringLiteral("--pid"), QString::number(pid)});
}
