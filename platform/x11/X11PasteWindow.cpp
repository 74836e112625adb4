#include "platform/x11/X11PasteWindow.h"

#include "platform/x11/X11Connection.h"

#include <QList>

#include <cstdlib>
#include <vector>

namespace {

// Terminal emulators that paste the clipboard with Control+Shift+V in their terminal
// windows, by the instance or the class part of their WM_CLASS, in lower case.
constexpr const char* kShiftPasteTerminals[] = {
    "gnome-terminal",
    "gnome-terminal-server",
    "kgx",
    "org.gnome.console",
    "org.gnome.ptyxis",
    "ptyxis",
    "konsole",
    "yakuake",
    "xfce4-terminal",
    "mate-terminal",
    "lxterminal",
    "qterminal",
    "tilix",
    "terminator",
    "guake",
    "tilda",
    "sakura",
    "roxterm",
    "terminology",
    "deepin-terminal",
    "cool-retro-term",
    "kitty",
    "alacritty",
    "wezterm",
    "org.wezfurlong.wezterm",
    "foot",
    "ghostty",
    "com.mitchellh.ghostty",
    "st",
    "st-256color",
    "zutty",
};

struct Property
{
    xcb_atom_t type = XCB_NONE;
    QByteArray bytes;
};

// A property of `w` whatever its type; type XCB_NONE when `w` has none.
Property propertyOf(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property)
{
    Property p;
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    if (reply) {
        p.type = reply->type;
        p.bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                             xcb_get_property_value_length(reply) * (reply->format / 8));
    }
    std::free(reply);
    return p;
}

// The WM_CLASS of `w` ("instance\0class\0", STRING or UTF8_STRING); empty when it has none.
QByteArray wmClassOf(xcb_connection_t* c, xcb_window_t w)
{
    const Property p = propertyOf(c, w, XCB_ATOM_WM_CLASS);
    return p.type == XCB_NONE ? QByteArray() : p.bytes;
}

// The parent and the children of `w`; false when `w` is gone.
bool treeOf(xcb_connection_t* c, xcb_window_t w, xcb_window_t* parent, std::vector<xcb_window_t>* children)
{
    auto* reply = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (!reply)
        return false;
    *parent = reply->parent;
    if (children) {
        const xcb_window_t* kids = xcb_query_tree_children(reply);
        children->assign(kids, kids + xcb_query_tree_children_length(reply));
    }
    std::free(reply);
    return true;
}

// The client window at or around `focus` with a WM_CLASS, and that class; 0 when none.
xcb_window_t clientAround(const X11Connection& conn, xcb_window_t focus, QByteArray* cls)
{
    xcb_connection_t* c = conn.get();
    for (xcb_window_t w = focus; w != XCB_NONE && w != conn.root();) {
        *cls = wmClassOf(c, w);
        if (!cls->isEmpty())
            return w;
        xcb_window_t parent = XCB_NONE;
        if (!treeOf(c, w, &parent, nullptr))
            return 0;
        w = parent;
    }
    // Breadth first below the focus, a few levels deep as frames are.
    std::vector<xcb_window_t> level{focus};
    for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
        std::vector<xcb_window_t> below;
        for (xcb_window_t w : level) {
            xcb_window_t parent = XCB_NONE;
            std::vector<xcb_window_t> children;
            if (!treeOf(c, w, &parent, &children))
                continue;
            for (xcb_window_t child : children) {
                *cls = wmClassOf(c, child);
                if (!cls->isEmpty())
                    return child;
            }
            below.insert(below.end(), children.begin(), children.end());
        }
        level.swap(below);
    }
    cls->clear();
    return 0;
}

// Whether `w` is a dialog: transient for another window, or of the dialog window type.
bool isDialog(xcb_connection_t* c, xcb_window_t w)
{
    const Property transient = propertyOf(c, w, XCB_ATOM_WM_TRANSIENT_FOR);
    if (transient.type == XCB_ATOM_WINDOW && transient.bytes.size() >= 4 &&
        *reinterpret_cast<const quint32*>(transient.bytes.constData()) != 0)
        return true;
    const xcb_atom_t typeAtom = X11Connection::internAtom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t dialogAtom = X11Connection::internAtom(c, "_NET_WM_WINDOW_TYPE_DIALOG");
    if (typeAtom == XCB_NONE || dialogAtom == XCB_NONE)
        return false;
    const Property types = propertyOf(c, w, typeAtom);
    if (types.type != XCB_ATOM_ATOM)
        return false;
    const auto* atoms = reinterpret_cast<const quint32*>(types.bytes.constData());
    for (qsizetype i = 0; i < types.bytes.size() / 4; ++i) {
        if (atoms[i] == dialogAtom)
            return true;
    }
    return false;
}

bool isShiftPasteTerminal(const QByteArray& name)
{
    if (name.isEmpty())
        return false;
    for (const char* terminal : kShiftPasteTerminals) {
        if (name == terminal)
            return true;
    }
    return false;
}

} // namespace

X11PasteWindow X11PasteWindow::focused(const X11Connection& conn)
{
    X11PasteWindow found;
    xcb_connection_t* c = conn.get();
    auto* focusReply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    if (!focusReply)
        return found;
    xcb_window_t focus = focusReply->focus;
    std::free(focusReply);
    if (focus == XCB_NONE)
        return found;
    if (focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus == conn.root()) {
        // Keys go to the window under the pointer.
        auto* pointer = xcb_query_pointer_reply(c, xcb_query_pointer(c, conn.root()), nullptr);
        focus = pointer ? pointer->child : XCB_NONE;
        std::free(pointer);
        if (focus == XCB_NONE)
            return found;
    }
    QByteArray cls;
    const xcb_window_t client = clientAround(conn, focus, &cls);
    // Without a client window the focus window itself belongs to the program the keys reach.
    found.window = client ? client : focus;
    if (client) {
        const QList<QByteArray> parts = cls.split('\0');
        found.instance = parts.value(0);
        found.className = parts.value(1);
        // Only a terminal's chord depends on it.
        found.dialog =
            chordFor(found.instance, found.className, false) == Chord::ControlShiftV && isDialog(c, client);
    }
    return found;
}

X11PasteWindow::Chord X11PasteWindow::chordFor(const QByteArray& instance, const QByteArray& className,
                                               bool dialog)
{
    const QByteArray names[] = {instance.toLower(), className.toLower()};
    if (names[0] == "emacs" || names[1] == "emacs")
        return Chord::ControlY;
    // A terminal's dialogs (preferences, find, a tab's name) hold ordinary text fields.
    if (!dialog && (isShiftPasteTerminal(names[0]) || isShiftPasteTerminal(names[1])))
        return Chord::ControlShiftV;
    return Chord::ControlV;
}
