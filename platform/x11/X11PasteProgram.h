#pragma once

#include <QtGlobal>

#include <xcb/xcb.h>

#include <map>
#include <vector>

// The X clients that act for the program of a paste window when it asks for the
// clipboard: the window's own client and, for a program run by Wine, the clipboard of the
// Wine desktop (a client of the explorer.exe process), which asks which types there are
// at every change of owner and fetches the text when one of Wine's programs pastes it
// (those programs never ask themselves). Other clients, clipboard managers among them, act for no
// one. The desktop's process is told by the X-Resource extension; where the server cannot
// tell (no extension, a client of another machine), only the window's own client acts.
class X11PasteProgram
{
public:
    explicit X11PasteProgram(xcb_connection_t* conn);

    // The window the paste goes to; 0 for none. What is known of the clients that asked
    // before is forgotten: a client's resource ids go to another once it has gone.
    void setWindow(xcb_window_t window);
    // Whether the window's program is one of Wine's, and a Wine desktop runs whose clients
    // can be told.
    bool runsUnderWine() const { return !m_desktops.empty(); }
    // Whether `requestor`'s client acts for the window's program.
    bool actsFor(xcb_window_t requestor);
    // Whether `requestor` belongs to the window's own client.
    bool isOwnClient(xcb_window_t requestor) const;
    // The client that made `resource` (its resource-id base).
    quint32 clientOf(xcb_window_t resource) const { return resource & ~m_idMask; }

private:
    // The process of the client that made `resource`; 0 when the server cannot tell.
    quint32 processOf(xcb_window_t resource);
    // The processes of the Wine desktops on the display.
    std::vector<quint32> wineDesktops();

    xcb_connection_t* m_conn = nullptr;
    quint32 m_idMask = 0;
    bool m_hasResourceExtension = false;
    xcb_atom_t m_pidAtom = XCB_NONE;
    xcb_window_t m_window = 0;
    // For a window of a Wine program, the Wine desktops' processes; else empty.
    std::vector<quint32> m_desktops;
    // The verdicts on the clients that asked since the window was set, by resource-id base.
    std::map<quint32, bool> m_verdicts;
};
