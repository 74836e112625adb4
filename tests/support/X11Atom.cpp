/*
 * Interns X atoms for test clients in one blocking round trip, giving XCB_NONE when no reply
 * comes.
 */
#include "support/X11Atom.h"

#include <cstdlib>

xcb_atom_t X11Atom::intern(xcb_connection_t* c, const QByteArray& name)
{
    auto* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
    const xcb_atom_t a = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return a;
}
