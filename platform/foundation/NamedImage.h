#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// Images of the application's resources looked up by name ("bar_icon"):
// resources/images/<name>.svg or .png. A name that is not found gives a null image.
class NamedImage
{
public:
    static QString path(const QString& name);
    static QIcon icon(const QString& name);
    static QPixmap pixmap(const QString& name, const QSize& size = {});
};
