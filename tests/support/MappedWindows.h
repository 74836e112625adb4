#pragma once

#include <QList>
#include <QRect>

// The top-level windows of the X server that are mapped and viewable, as the server
// places them.
class MappedWindows
{
public:
    // Their geometry, in the stacking order of the server.
    static QList<QRect> geometries();
};
