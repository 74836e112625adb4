/*
 * Finds which X client holds the keyboard focus, working on a connection of its own. window() asks
 * the server for the focus window. clientOf() maps any window to its managed client by walking up
 * the tree to a window with WM_STATE; at a top-level without one, it searches breadth-first down
 * from that top-level. Each step is a blocking round trip. isValid() requires WM_STATE to have
 * been interned.
 */
#include "support/X11InputFocus.h"

#include "platform/x11/X11Connection.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <deque>

X11InputFocus::X11InputFocus() : m_conn(std::make_unique<X11Connection>())
{
    if (m_conn->isValid())
        m_wmState = X11Connection::internAtom(m_conn->get(), "WM_STATE");
}

X11InputFocus::~X11InputFocus() = default;

bool X11InputFocus::isValid() const
{
    return m_conn->isValid() && m_wmState != XCB_NONE;
}

quint32 X11InputFocus::window() const
{
    if (!m_conn->isValid())
        return XCB_NONE;
    xcb_connection_t* c = m_conn->get();
    auto* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t focus = reply ? reply->focus : XCB_NONE;
    std::free(reply);
    return focus;
}

quint32 X11InputFocus::client() const
{
    return clientOf(window());
}

bool X11InputFocus::hasWmState(quint32 window) const
{
    xcb_connection_t* c = m_conn->get();
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, m_wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr);
    // A window without the property still gets a reply, whose type is XCB_NONE; a length of zero
    // keeps the reply small.
    const bool has = reply && reply->type != XCB_NONE;
    std::free(reply);
    return has;
}

quint32 X11InputFocus::clientBelow(quint32 window) const
{
    // Breadth first: a frame's client is nearer to it than the client's own children.
    xcb_connection_t* c = m_conn->get();
    std::deque<xcb_window_t> pending{window};
    while (!pending.empty()) {
        const xcb_window_t w = pending.front();
        pending.pop_front();
        if (hasWmState(w))
            return w;
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        // A window destroyed meanwhile gives no reply, and its subtree is skipped.
        if (!tree)
            continue;
        const xcb_window_t* kids = xcb_query_tree_children(tree);
        pending.insert(pending.end(), kids, kids + xcb_query_tree_children_length(tree));
        std::free(tree);
    }
    return XCB_NONE;
}

quint32 X11InputFocus::clientOf(quint32 window) const
{
    if (!m_conn->isValid() || window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT ||
        window == m_conn->root())
        return 0;
    xcb_connection_t* c = m_conn->get();
    xcb_window_t w = window;
    while (true) {
        if (hasWmState(w))
            return w;
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!tree)
            return 0;
        const xcb_window_t parent = tree->parent;
        const xcb_window_t root = tree->root;
        std::free(tree);
        // w is a top-level: either a client with no window manager, or a frame holding the client
        // somewhere below.
        if (parent == root || parent == XCB_NONE) {
            const xcb_window_t inside = clientBelow(w);
            // When no window below has WM_STATE, the top-level itself counts as the client.
            return inside != XCB_NONE ? inside : w;
        }
        w = parent;
    }
}
