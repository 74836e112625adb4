// Word translation as the user feels it, in the built application on a private X
// server: from the release of a drag that selected text in another client's window
// (which takes PRIMARY as a terminal does) until the translate icon is mapped on the
// screen; then what the application costs while the pointer moves for 10 seconds with
// no button held (raw motion is selected only while the left button is down), beside
// 10 seconds of rest; then from the icon's click until the panel is on the screen and
// the application's main thread answers again, for a selection of one word and for a
// terminal's scrollback of 3 MB.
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
#include <QSize>
#include <QThread>

#include <xcb/xcb.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPicks = 15;
constexpr int kMotionSeconds = 10;
constexpr int kPanelRounds = 5;

// The moments windows of a given size are mapped, as a client watching the root window
// sees them, and the answers of the application's main thread to pings.
class WindowWatch
{
public:
    WindowWatch()
    {
        if (!m_conn.isValid())
            return;
        // Pongs are sent to the root window for its structure listeners.
        const uint32_t mask[] = {XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_change_window_attributes(m_conn.get(), m_conn.root(), XCB_CW_EVENT_MASK, mask);
        m_protocols = X11Connection::internAtom(m_conn.get(), "WM_PROTOCOLS");
        m_ping = X11Connection::internAtom(m_conn.get(), "_NET_WM_PING");
        xcb_flush(m_conn.get());
    }

    // The first window of `size` mapped since the last call, and when.
    std::optional<std::pair<xcb_window_t, Clock::time_point>> mapped(const QSize& size)
    {
        poll();
        std::optional<std::pair<xcb_window_t, Clock::time_point>> first;
        for (const auto& [window, geometry, at] : m_maps)
            if (!first && geometry == size)
                first = std::make_pair(window, at);
        m_maps.clear();
        return first;
    }
    std::optional<Clock::time_point> iconMapped()
    {
        const auto icon = mapped(QSize(40, 40));
        return icon ? std::optional<Clock::time_point>(icon->second) : std::nullopt;
    }

    // Pings `window` (_NET_WM_PING): the application's main thread answers it.
    void ping(xcb_window_t window)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = m_protocols;
        event.data.data32[0] = m_ping;
        event.data.data32[1] = ++m_serial;
        event.data.data32[2] = window;
        m_pong.reset();
        xcb_send_event(m_conn.get(), 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(m_conn.get());
    }
    // When the answer to the last ping came.
    std::optional<Clock::time_point> pong()
    {
        poll();
        return m_pong;
    }

private:
    struct Map
    {
        xcb_window_t window;
        QSize size;
        Clock::time_point at;
    };

    void poll()
    {
        xcb_connection_t* c = m_conn.get();
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const Clock::time_point now = Clock::now();
            const uint8_t type = e->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(e);
                auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, map->window), nullptr);
                if (g)
                    m_maps.append({map->window, QSize(g->width, g->height), now});
                std::free(g);
            } else if (type == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(e);
                if (message->window == m_conn.root() && message->data.data32[0] == m_ping &&
                    message->data.data32[1] == m_serial)
                    m_pong = now;
            }
            std::free(e);
        }
    }

    X11Connection m_conn;
    xcb_atom_t m_protocols = XCB_NONE;
    xcb_atom_t m_ping = XCB_NONE;
    uint32_t m_serial = 0;
    QList<Map> m_maps;
    std::optional<Clock::time_point> m_pong;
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

// Presses the left button at `from` and drags 40 to the right and 8 down, each step seen by
// the application; the button stays down. Returns where the drag ended, or nothing.
std::optional<QPoint> dragFrom(XTestDriver& driver, AppProcess& app, const QPoint& from)
{
    const QPoint mid = from + QPoint(20, 4), to = from + QPoint(40, 8);
    const int first = int(app.lines().size());
    driver.movePointer(from.x(), from.y());
    driver.pressButton(1);
    bool ok = sawMouse(app, "left down", from, first);
    driver.movePointer(mid.x(), mid.y());
    ok = ok && sawMouse(app, "left dragged", mid, first);
    driver.movePointer(to.x(), to.y());
    ok = ok && sawMouse(app, "left dragged", to, first);
    return ok ? std::optional<QPoint>(to) : std::nullopt;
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
    WindowWatch icons;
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
        bool ok = dragFrom(driver, app, from).has_value();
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

    // The icon's click until the panel is mapped and a ping to it is answered, in turns
    // for one word and for 3 MB. Right of where the panels open, so that no drag lands on
    // one.
    QString scrollback;
    for (int i = 0; scrollback.toUtf8().size() < 3 * 1024 * 1024; i += 1000)
        for (int j = i; j < i + 1000; ++j)
            scrollback += QStringLiteral("line %1: make -j2 all — 词语 ok\n").arg(j, 7, 10, QLatin1Char('0'));
    LatencySamples word, large;
    for (int i = 0; i < 2 * kPanelRounds; ++i) {
        const bool isLarge = i % 2 == 1;
        terminal.setText(isLarge ? scrollback : QStringLiteral("selected"));
        const QPoint from(1280, 520 + (i % 3) * 110);
        const std::optional<QPoint> dragged = dragFrom(driver, app, from);
        bool ok = dragged.has_value();
        const QPoint to = dragged.value_or(from);
        icons.mapped(QSize(320, 430)); // forget earlier maps
        driver.releaseButton(1);
        ok = ok && waitUntil([&] { return icons.iconMapped().has_value(); }, 10000);
        // The pointer enters the icon before the press, in the order the server tells.
        driver.movePointer(to.x() + 20, to.y() + 20);
        const Clock::time_point clicked = Clock::now();
        driver.pressButton(1);
        driver.releaseButton(1);
        std::optional<std::pair<xcb_window_t, Clock::time_point>> panel;
        ok = ok && waitUntil([&] { return (panel = icons.mapped(QSize(320, 430))).has_value(); }, 60000);
        std::optional<Clock::time_point> answered;
        if (ok) {
            icons.ping(panel->first);
            ok = waitUntil([&] { return (answered = icons.pong()).has_value(); }, 60000);
        }
        if (!ok) {
            std::fprintf(stderr, "panel %d: not shown or not answering\n%s\n", i + 1,
                         qPrintable(app.output().right(4000)));
            return 1;
        }
        (isLarge ? large : word).add(clicked, *answered);
        // The next round starts once the application answers again.
        icons.ping(panel->first);
        if (!waitUntil([&] { return icons.pong().has_value(); }, 120000)) {
            std::fprintf(stderr, "panel %d: the application stopped answering\n", i + 1);
            return 1;
        }
        spinFor(300);
    }
    std::printf("icon click to the panel shown and the application answering: one word %s; 3 MB selected %s; "
                "ratio of the medians %.2f (goal <= 2) [%d cores]\n",
                qPrintable(word.summary()), qPrintable(large.summary()), large.median() / word.median(),
                cores);
    app.stop();
    return 0;
}
