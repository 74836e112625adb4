#include "support/TwoMonitorDisplay.h"

#include <QProcess>

#include <optional>

namespace {

// Runs xrandr on the display with `arguments`; its output, or nothing when it failed.
std::optional<QString> xrandr(const QStringList& arguments)
{
    QProcess x;
    x.setProcessChannelMode(QProcess::MergedChannels);
    x.start(QStringLiteral("xrandr"), arguments);
    if (!x.waitForFinished(10000) || x.exitStatus() != QProcess::NormalExit || x.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(x.readAll());
}

// The monitor `name` at `area`, 96 dpi, on `output` ("none" for no output).
QStringList monitor(const QString& name, const QRect& area, const QString& output)
{
    const auto mm = [](int pixels) { return pixels * 254 / 960; };
    return {QStringLiteral("--setmonitor"), name,
            QStringLiteral("%1/%2x%3/%4+%5+%6")
                .arg(area.width())
                .arg(mm(area.width()))
                .arg(area.height())
                .arg(mm(area.height()))
                .arg(area.x())
                .arg(area.y()),
            output};
}

} // namespace

QString TwoMonitorDisplay::start()
{
    if (!m_server.start(QStringLiteral("2880x900x24")))
        return QStringLiteral("cannot start Xvfb");
    // LEFT takes the place of the monitor the server's only output makes.
    const QString outputs = xrandr({QStringLiteral("--query")}).value_or(QString());
    const QString output = outputs.section(u'\n', 1, 1).section(u' ', 0, 0);
    if (output.isEmpty())
        return QStringLiteral("xrandr names no output: ") + outputs;
    if (!xrandr(monitor(QStringLiteral("LEFT"), kLeft, output)) ||
        !xrandr(monitor(QStringLiteral("RIGHT"), kRight, QStringLiteral("none"))))
        return QStringLiteral("xrandr --setmonitor failed");
    const QString monitors = xrandr({QStringLiteral("--listmonitors")}).value_or(QString());
    if (!monitors.startsWith(QStringLiteral("Monitors: 2\n")) ||
        !monitors.contains(QStringLiteral(" LEFT 1440/381x900/238+0+0")) ||
        !monitors.contains(QStringLiteral(" RIGHT 1440/381x900/238+1440+0")))
        return QStringLiteral("the monitors are not as set: ") + monitors;
    return QString();
}
