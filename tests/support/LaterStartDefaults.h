#pragma once

#include <QByteArray>

// The user defaults of a later start (not the first one: the first-run reset would
// clear what a test has written) in the country `country`, whose country check says
// China or not ("CN": K_IpLocation YES). Written to the standard user defaults of the
// current home; the caller adds its own and synchronizes.
class LaterStartDefaults
{
public:
    static void write(const QByteArray& country);
};
