/*
 * Decides which X clients act for the program of a paste window. setWindow reads the window's
 * WM_CLASS, and only for a Wine program (class ending in ".exe") on a server with X-Resource does
 * it collect the processes of the explorer.exe top-levels. actsFor accepts the window's own client
 * at once. Otherwise, and only under Wine, it asks the server for the requestor's process and
 * matches it against those desktops. Each verdict is cached by resource-id base until the next
 * setWindow.
 */
#include "platform/x11/X11PasteProgram.h"

#include "platform/x11/X11Connection.h"

#include <QByteArray>
#include <QList>

#include <xcb/res.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// WM_CLASS of `window`: the instance, a zero byte, the class, a zero byte.
QList<QByteArray> windowClass(xcb_connection_t* conn, xcb_get_property_cookie_t cookie)
{
    // A null reply, as for a window that is gone, yields an empty list, which namesAWindowsProgram
    // and the class test in wineDesktops both reject.
    auto* reply = xcb_get_property_reply(conn, cookie, nullptr);
    if (!reply)
        return {};
    const QByteArray value(static_cast<const char*>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    std::free(reply);
    // The trailing zero leaves an empty last piece: "notepad.exe\0Notepad.exe\0" splits into
    // "notepad.exe", "Notepad.exe" and "", so index 1 is the class.
    return value.split('\0');
}

xcb_get_property_cookie_t askClass(xcb_connection_t* conn, xcb_window_t window)
{
    // At most 256 32-bit units, 1024 bytes, are asked for; a longer class is cut there.
    return xcb_get_property(conn, 0, window, XCB_ATOM_WM_CLASS, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
}

// Wine names the windows of a program after its executable: "notepad.exe".
bool namesAWindowsProgram(const QList<QByteArray>& wmClass)
{
    // Only the class part counts, case-folded, so "Notepad.EXE" matches.
    return wmClass.size() >= 2 && wmClass.at(1).toLower().endsWith(".exe");
}

} // namespace

X11PasteProgram::X11PasteProgram(xcb_connection_t* conn) : m_conn(conn)
{
    if (!m_conn)
        return;
    // The mask marks the id bits a client chooses itself; the bits outside it are the client's
    // base.
    m_idMask = xcb_get_setup(m_conn)->resource_id_mask;
    const xcb_query_extension_reply_t* res = xcb_get_extension_data(m_conn, &xcb_res_id);
    m_hasResourceExtension = res && res->present;
    m_pidAtom = X11Connection::internAtom(m_conn, "_NET_WM_PID");
}

void X11PasteProgram::setWindow(xcb_window_t window)
{
    m_window = window;
    m_verdicts.clear();
    m_desktops.clear();
    // Without X-Resource no process can be learned, so the class is not even asked for; m_desktops
    // stays empty and actsFor accepts the window's own client alone.
    if (m_conn && window && m_hasResourceExtension &&
        namesAWindowsProgram(windowClass(m_conn, askClass(m_conn, window))))
        m_desktops = wineDesktops();
}

bool X11PasteProgram::isOwnClient(xcb_window_t requestor) const
{
    return m_window && clientOf(requestor) == clientOf(m_window);
}

bool X11PasteProgram::actsFor(xcb_window_t requestor)
{
    if (!m_window)
        return false;
    if (isOwnClient(requestor))
        return true;
    if (m_desktops.empty())
        return false;
    // With a mask of 0x1fffff, requestor 0x04a00123 has base 0x04a00000, shared by every resource
    // of its client.
    const quint32 base = requestor & ~m_idMask;
    if (const auto known = m_verdicts.find(base); known != m_verdicts.end())
        return known->second;
    const quint32 pid = processOf(requestor);
    // A pid of 0 (server cannot tell, e.g. a remote client) never matches a desktop.
    const bool acts = pid && std::find(m_desktops.begin(), m_desktops.end(), pid) != m_desktops.end();
    m_verdicts.emplace(base, acts);
    return acts;
}

quint32 X11PasteProgram::processOf(xcb_window_t resource)
{
    xcb_res_client_id_spec_t query = {resource, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    auto* reply = xcb_res_query_client_ids_reply(m_conn, xcb_res_query_client_ids(m_conn, 1, &query), nullptr);
    if (!reply)
        return 0;
    quint32 pid = 0;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply); it.rem; xcb_res_client_id_value_next(&it)) {
        // Only 4-byte values under the PID mask are read; the last such value wins.
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && it.data->length == 4)
            pid = *xcb_res_client_id_value_value(it.data);
    }
    std::free(reply);
    return pid;
}

std::vector<quint32> X11PasteProgram::wineDesktops()
{
    // The desktop's windows are top-levels of the class "explorer.exe" with its process id.
    std::vector<quint32> desktops;
    for (auto roots = xcb_setup_roots_iterator(xcb_get_setup(m_conn)); roots.rem; xcb_screen_next(&roots)) {
        auto* tree = xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, roots.data->root), nullptr);
        if (!tree)
            continue;
        const xcb_window_t* kids = xcb_query_tree_children(tree);
        const int n = xcb_query_tree_children_length(tree);
        // All requests for every child go out before any reply is awaited, so their round trips
        // overlap.
        std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> cookies;
        cookies.reserve(n);
        for (int i = 0; i < n; ++i)
            cookies.emplace_back(askClass(m_conn, kids[i]),
                                 xcb_get_property(m_conn, 0, kids[i], m_pidAtom, XCB_ATOM_CARDINAL, 0, 1));
        for (const auto& [classCookie, pidCookie] : cookies) {
            const QList<QByteArray> wmClass = windowClass(m_conn, classCookie);
            auto* reply = xcb_get_property_reply(m_conn, pidCookie, nullptr);
            // Accepted only as a single 32-bit value: format 32 and four bytes.
            const bool hasPid = reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4;
            const quint32 pid = hasPid ? *static_cast<const quint32*>(xcb_get_property_value(reply)) : 0;
            std::free(reply);
            // A desktop with several top-levels contributes its process once.
            if (pid && wmClass.size() >= 2 && wmClass.at(1).toLower() == "explorer.exe" &&
                std::find(desktops.begin(), desktops.end(), pid) == desktops.end())
                desktops.push_back(pid);
        }
        std::free(tree);
    }
    return desktops;
}
