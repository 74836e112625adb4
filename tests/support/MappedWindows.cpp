/*
 * Opens its own X connection, asks for the children of the root window and returns the geometry of
 * those whose map state is viewable. A failed connection or tree query gives an empty list.
 */
#include "support/MappedWindows.h"

#include "platform/x11/X11Connection.h"

#include <xcb/xcb.h>

#include <cstdlib>

QList<QRect> MappedWindows::geometries()
{
    X11Connection x;
    QList<QRect> out;
    xcb_connection_t* c = x.get();
    if (!c)
        return out;
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, x.root()), nullptr);
    if (!tree)
        return out;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        auto* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
        // A window whose attribute or geometry reply fails, such as one destroyed in the meantime,
        // is skipped; free() of a null reply does nothing.
        if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            out << QRect(geometry->x, geometry->y, geometry->width, geometry->height);
        std::free(attributes);
        std::free(geometry);
    }
    std::free(tree);
    return out;
}
