// Word translation as the user feels it, in the built application on a private X
// server: from the release of a drag that selected text in another client's window
// (which takes PRIMARY as a terminal does) until the translate icon is mapped on the
// screen; then what the application costs while the pointer moves for 10 seconds with
// no button held (raw motion is selected only while the left button is down), beside
// 10 seconds of rest.
#include "platform/foundation/UserDefaults.h"
#include "platform/x11/X11Connection.h"
#include "support/AppProcess.h"
#include "support/BenchServers.h"
#include "support/LatencySamples.h"
#include "support/ProcessSampler.h"
#include "support/TestHome.h"
#include "support/Wait.h"
#include "support/X11SelectionOwner.h"
#include "support/XTestDriver.h"
#include "support/XvfbServer.h"

#include <QCoreApplication>
#include <QThread>

#include <xcb/xcb.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPicks = 15;
constexpr int kMotionSeconds = 10;

// The moments 40x40 windows are mapped, as a client watching the root window sees them.
class IconWatch
{
public:
    IconWatch()
    {
        if (!m_conn.isValid())
            return;
        const uint32_t mask[] = {XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
        xcb_change_window_attributes(m_conn.get(), m_conn.root(), XCB_CW_EVENT_MASK, mask);
        xcb_flush(m_conn.get());
    }

    // The first icon mapped since the last call, and when.
    std::optional<Clock::time_point> iconMapped()
    {
        xcb_connection_t* c = m_conn.get();
        std::optional<Clock::time_point> mapped;
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const Clock::time_point now = Clock::now();
            if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY && !mapped) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(e);
                auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, map->window), nullptr);
                if (g && g->width == 40 && g->height == 40)
                    mapped = now;
                std::free(g);
            }
            std::free(e);
        }
        return mapped;
    }

private:
    X11Connection m_conn;
};

QString at(const QPoint& p)
{
    return QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
}

bool sawMouse(AppProcess& app, const char* what, const QPoint& p, int from)
{
    const QString prefix = QStringLiteral("vexo.mouse: %1 %2 ").arg(QLatin1String(what), at(p));
    return app.waitForLine([&](const QString& l) { return l.startsWith(prefix); }, 10000, from);
}

double cpuPercent(const ProcessSampler& sampler, const std::function<void()>& during, double* seconds)
{
    const auto before = sampler.threadRunNs();
    const Clock::time_point from = Clock::now();
    during();
    const auto after = sampler.threadRunNs();
    *seconds = std::chrono::duration<double>(Clock::now() - from).count();
    return ProcessSampler::runNsBetween(before, after) / (*seconds * 1e9) * 100.0;
}

} // namespace

int main(int argc, char** argv)
{
    TestHome home;
    XvfbServer xvfb;
    if (!BenchServers::startDisplay(xvfb))
        return 1;
    QCoreApplication qapp(argc, argv);
    const int cores = QThread::idealThreadCount();

    UserDefaults& d = UserDefaults::standardUserDefaults();
    d.setObject(QStringLiteral("第一次已经初始化"), QStringLiteral("k_firstUse"));
    d.setBool(true, QStringLiteral("transformWordSwitchOn"));
    d.synchronize();

    XTestDriver driver;
    X11SelectionOwner terminal(QRect(1000, 500, 430, 390));
    IconWatch icons;
    if (!driver.isValid() || !terminal.isValid()) {
        std::fprintf(stderr, "cannot open the X clients\n");
        return 1;
    }
    terminal.setText(QStringLiteral("selected words"));

    AppProcess app(home);
    if (!app.start(QStringLiteral("vexo.app.info=true\nvexo.mouse.debug=true"))) {
        std::fprintf(stderr, "cannot start %s\n", VEXO_EXECUTABLE);
        return 1;
    }
    if (!app.waitForLine(
            [](const QString& l) { return l.startsWith(QStringLiteral("vexo.app: getAudioAuthentication")); },
            30000)) {
        std::fprintf(stderr, "the application never became active\n");
        return 1;
    }
    spinFor(1000);

    LatencySamples shown;
    for (int i = 0; i < kPicks; ++i) {
        const QPoint from(1020 + (i % 5) * 60, 520 + (i / 5) * 110);
        const QPoint mid = from + QPoint(20, 4), to = from + QPoint(40, 8);
        const int first = int(app.lines().size());
        driver.movePointer(from.x(), from.y());
        driver.pressButton(1);
        bool ok = sawMouse(app, "left down", from, first);
        driver.movePointer(mid.x(), mid.y());
        ok = ok && sawMouse(app, "left dragged", mid, first);
        driver.movePointer(to.x(), to.y());
        ok = ok && sawMouse(app, "left dragged", to, first);
        icons.iconMapped(); // forget earlier maps
        const Clock::time_point released = Clock::now();
        driver.releaseButton(1);
        std::optional<Clock::time_point> mapped;
        ok = ok && waitUntil([&] { return (mapped = icons.iconMapped()).has_value(); }, 10000);
        if (!ok) {
            std::fprintf(stderr, "pick %d: no icon\n%s\n", i + 1, qPrintable(app.output()));
            return 1;
        }
        shown.add(released, *mapped);
        spinFor(300);
    }
    std::printf("selection release to the translate icon on screen: %s (goal: median <= 220 ms, the 0.2 s "
                "wait included) [%d cores]\n",
                qPrintable(shown.summary()), cores);

    // Let the last icon hide, then rest and move.
    spinFor(6000);
    ProcessSampler sampler(app.pid());
    double restSeconds = 0, movingSeconds = 0;
    const double rest = cpuPercent(
        sampler, [] { spinFor(kMotionSeconds * 1000); }, &restSeconds);
    int moves = 0;
    const double moving = cpuPercent(
        sampler,
        [&] {
            const Clock::time_point end = Clock::now() + std::chrono::seconds(kMotionSeconds);
            while (Clock::now() < end) {
                const double a = moves * 0.05;
                driver.movePointer(1200 + int(150 * std::cos(a)), 700 + int(150 * std::sin(a)));
                ++moves;
                QCoreApplication::processEvents();
                QThread::msleep(8);
            }
        },
        &movingSeconds);
    if (!app.isRunning()) {
        std::fprintf(stderr, "the application ended\n");
        return 1;
    }
    std::printf(
        "pointer moving %.0f s with no button held (%d moves, %.0f per second): CPU %.3f %% of one core; "
        "at rest over %.0f s: %.3f %% (goal <= 0.1 %%, the idle goal) [%d cores]\n",
        movingSeconds, moves, moves / movingSeconds, moving, restSeconds, rest, cores);
    app.stop();
    return 0;
}
