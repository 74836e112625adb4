#pragma once

#include <QByteArray>

#include <xcb/xcb.h>

// Atoms of the X server for the test clients.
class X11Atom
{
public:
    // The atom named `name`, made where the server has none; XCB_NONE when the server
    // does not answer.
    static xcb_atom_t intern(xcb_connection_t* c, const QByteArray& name);
};
