// The desktop rigs themselves, on a private X server: gedit takes what is typed into it and
// the rig reads that back without the clipboard; an application the rig makes busy (its
// window's process stopped, gnome-terminal's server among them) takes what was typed
// meanwhile once it goes on; under the window manager rig a window that asks for no input
// gets the focus all the same; and the focused client is told whether the focus is on it, on
// a child of it or on its frame.
#include "platform/x11/X11Connection.h"
#include "support/RealApplication.h"
#include "support/Wait.h"
#include "support/WindowManagerRig.h"
#include "support/X11InputFocus.h"
#include "support/XTestKeyboard.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"' << bytes.toStdString() << '"';
}

namespace {

using Kind = RealApplication::Kind;

// How long typed text may take to reach an application on a loaded machine.
constexpr int kArrivalTimeoutMs = 30000;

// The state letter of a process in /proc ('T' while it is stopped); 0 when it is gone.
char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // "pid (command) S ...": the command may hold blanks and parentheses.
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() ? line.at(close + 2) : 0;
}

QByteArray processName(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
}

// Whether the process stops within a few seconds, without running the event loop (whose
// timer would continue it).
bool stopsSoon(qint64 pid)
{
    const QDeadlineTimer deadline(5000);
    while (processState(pid) != 'T') {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
    return true;
}

// The viewable top-level windows whose class (WM_CLASS) is `className`.
int viewableWindowsOfClass(const QByteArray& className)
{
    X11Connection conn;
    xcb_connection_t* c = conn.get();
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, conn.root()), nullptr);
    if (!tree)
        return 0;
    int count = 0;
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
        const bool shown = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE && !attrs->override_redirect;
        std::free(attrs);
        auto* prop = xcb_get_property_reply(
            c, xcb_get_property(c, 0, kids[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr);
        const QList<QByteArray> parts =
            prop ? QByteArray(static_cast<const char*>(xcb_get_property_value(prop)),
                              xcb_get_property_value_length(prop))
                       .split('\0')
                 : QList<QByteArray>();
        std::free(prop);
        if (shown && parts.size() >= 2 && parts.at(1) == className)
            ++count;
    }
    std::free(tree);
    return count;
}

// Windows made and mapped by the test, as small programs make theirs.
class Windows
{
public:
    Windows() { m_protocols = X11Connection::internAtom(c(), "WM_PROTOCOLS"); }
    ~Windows()
    {
        for (xcb_window_t w : m_made)
            xcb_destroy_window(c(), w);
        xcb_flush(c());
    }

    bool isValid() const { return m_conn.isValid(); }
    xcb_connection_t* c() const { return m_conn.get(); }

    // A window of `parent` (the root when 0), mapped; WM_HINTS with `input`, WM_TAKE_FOCUS
    // among its protocols or not, transient for `transientFor` when that is not 0.
    xcb_window_t make(bool input, bool takeFocus = false, xcb_window_t transientFor = 0,
                      xcb_window_t parent = 0)
    {
        const xcb_window_t w = xcb_generate_id(c());
        const uint32_t values[] = {xcb_setup_roots_iterator(xcb_get_setup(c())).data->white_pixel};
        xcb_create_window(c(), XCB_COPY_FROM_PARENT, w, parent ? parent : m_conn.root(), 20, 20, 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
        // flags InputHint, then input.
        const uint32_t hints[9] = {1, input ? 1u : 0u, 0, 0, 0, 0, 0, 0, 0};
        xcb_change_property(c(), XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9,
                            hints);
        if (takeFocus) {
            const xcb_atom_t takeFocusAtom = X11Connection::internAtom(c(), "WM_TAKE_FOCUS");
            xcb_change_property(c(), XCB_PROP_MODE_REPLACE, w, m_protocols, XCB_ATOM_ATOM, 32, 1,
                                &takeFocusAtom);
        }
        if (transientFor)
            xcb_change_property(c(), XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32,
                                1, &transientFor);
        xcb_map_window(c(), w);
        xcb_flush(c());
        m_made.push_back(w);
        return w;
    }

    void destroy(xcb_window_t w)
    {
        xcb_destroy_window(c(), w);
        xcb_flush(c());
        std::erase(m_made, w);
    }

private:
    X11Connection m_conn;
    xcb_atom_t m_protocols = XCB_NONE;
    std::vector<xcb_window_t> m_made;
};

} // namespace

TEST(DesktopRigs, GeditTakesTypedTextInOneWindowAndTheRigReadsItBack)
{
    RealApplication gedit(Kind::Gedit);
    ASSERT_EQ(gedit.start(), QString());
    XTestKeyboard keyboard;
    ASSERT_TRUE(keyboard.isValid());
    const QString text = QStringLiteral("héllo 世界 and $(more)");
    ASSERT_TRUE(keyboard.type(text));
    const QByteArray expected = text.toUtf8();
    EXPECT_TRUE(waitUntil([&] { return gedit.received() == expected; }, kArrivalTimeoutMs))
        << gedit.received().toStdString();
    EXPECT_EQ(gedit.settled(), expected);
    EXPECT_EQ(viewableWindowsOfClass("Gedit"), 1);
    EXPECT_EQ(processName(gedit.windowProcess()), "gedit");
    EXPECT_TRUE(gedit.stop()) << gedit.output().toStdString();
}

TEST(DesktopRigs, ABusyApplicationTakesWhatWasTypedMeanwhileOnceItGoesOn)
{
    struct Case
    {
        Kind kind;
        // The process that owns the window, as /proc names it (15 characters at most).
        QByteArray process;
    };
    const Case cases[] = {
        {Kind::GnomeTerminal, "gnome-terminal-"},
        {Kind::Xfce4Terminal, "xfce4-terminal"},
        {Kind::Lxterminal, "lxterminal"},
        {Kind::Gedit, "gedit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(RealApplication::nameOf(c.kind));
        RealApplication application(c.kind);
        ASSERT_EQ(application.start(), QString());
        const qint64 pid = application.windowProcess();
        ASSERT_GT(pid, 1);
        EXPECT_EQ(processName(pid), c.process);
        XTestKeyboard keyboard;
        QByteArray expected;
        for (const int busyMs : {300, 1000, 3000}) {
            SCOPED_TRACE(testing::Message() << "busy for " << busyMs << " ms");
            QElapsedTimer since;
            since.start();
            application.makeBusyFor(busyMs);
            ASSERT_TRUE(stopsSoon(pid));
            const QByteArray word = "busy" + QByteArray::number(busyMs) + ' ';
            ASSERT_TRUE(keyboard.type(QString::fromLatin1(word)));
            expected += word;
            EXPECT_TRUE(waitUntil([&] { return application.received().size() >= expected.size(); },
                                  busyMs + kArrivalTimeoutMs));
            // Nothing reached it before it went on.
            EXPECT_GE(since.elapsed(), busyMs);
            ASSERT_EQ(application.received(), expected);
            EXPECT_NE(processState(pid), 'T');
        }
        EXPECT_TRUE(application.stop()) << application.output().toStdString();
    }
}

TEST(DesktopRigs, UnderTheWindowManagerAWindowThatAsksForNoInputGetsTheFocus)
{
    WindowManagerRig wm;
    ASSERT_EQ(wm.start(), QString());
    EXPECT_TRUE(wm.isRunning());
    // It holds the screen: a second one cannot start.
    {
        WindowManagerRig second;
        EXPECT_NE(second.start(), QString());
    }
    EXPECT_TRUE(wm.isRunning());

    // An editor in front, as the application finds one.
    RealApplication gedit(Kind::Gedit);
    ASSERT_EQ(gedit.start(), QString());
    const xcb_window_t main = gedit.window();
    X11InputFocus focus;
    ASSERT_TRUE(focus.isValid());
    ASSERT_TRUE(waitUntil([&] { return focus.client() == main; })) << focus.window();
    Windows windows;
    ASSERT_TRUE(windows.isValid());

    struct Case
    {
        const char* name;
        bool takeFocus;
        bool transient;
    };
    // input False: "no input" without WM_TAKE_FOCUS, "globally active" with it.
    const Case cases[] = {
        {"no input", false, false},
        {"globally active", true, false},
        {"no input, transient for the editor", false, true},
        {"globally active, transient for the editor", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const xcb_window_t popup = windows.make(false, c.takeFocus, c.transient ? main : 0);
        EXPECT_TRUE(waitUntil([&] { return focus.client() == popup; })) << focus.window();
        windows.destroy(popup);
        // The focus goes back to the editor.
        ASSERT_TRUE(waitUntil([&] { return focus.client() == main; })) << focus.window();
    }
    // Which still takes what is typed.
    XTestKeyboard keyboard;
    ASSERT_TRUE(keyboard.type(QStringLiteral("back")));
    EXPECT_TRUE(waitUntil([&] { return gedit.received() == "back"; }, kArrivalTimeoutMs))
        << gedit.received().toStdString();
    EXPECT_TRUE(gedit.stop()) << gedit.output().toStdString();
    EXPECT_TRUE(wm.stop()) << wm.output().toStdString();
    EXPECT_FALSE(wm.isRunning());
}

TEST(DesktopRigs, TheFocusedClientIsTheTopLevelAroundTheFocus)
{
    Windows windows;
    ASSERT_TRUE(windows.isValid());
    xcb_connection_t* c = windows.c();
    // A client of no window manager with a child, and a client in a frame (WM_STATE on it,
    // as a reparenting window manager sets) with a child.
    const xcb_window_t plain = windows.make(true);
    const xcb_window_t plainChild = windows.make(true, false, 0, plain);
    const xcb_window_t frame = windows.make(true);
    const xcb_window_t framed = windows.make(true, false, 0, frame);
    const xcb_window_t framedChild = windows.make(true, false, 0, framed);
    const xcb_atom_t wmState = X11Connection::internAtom(c, "WM_STATE");
    const uint32_t normal[2] = {1, XCB_NONE};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, framed, wmState, wmState, 32, 2, normal);
    X11InputFocus focus;
    ASSERT_TRUE(focus.isValid());

    struct Case
    {
        xcb_window_t focused;
        xcb_window_t client;
    };
    const Case cases[] = {
        {plain, plain},
        {plainChild, plain},
        {frame, framed},
        {framed, framed},
        {framedChild, framed},
        {XCB_NONE, 0},
        {XCB_INPUT_FOCUS_POINTER_ROOT, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "focus on " << k.focused);
        ASSERT_TRUE(waitUntil([&] {
            xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, k.focused, XCB_CURRENT_TIME);
            xcb_flush(c);
            return focus.window() == k.focused;
        }));
        EXPECT_EQ(focus.client(), k.client);
    }
}
