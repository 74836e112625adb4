/*
 * Finds an image resource by name, trying ":/images/<name>.svg" before ".png", and turns the path
 * into an icon or pixmap; a name that is empty, holds '/' or matches no file gives a null result.
 */
#include "platform/foundation/NamedImage.h"

#include <QFile>
#include <QImageReader>

QString NamedImage::path(const QString& name)
{
    if (name.isEmpty() || name.contains(u'/'))
        return {};
    for (const char* ext : {".svg", ".png"}) {
        const QString p = QStringLiteral(":/images/") + name + QLatin1String(ext);
        if (QFile::exists(p))
            return p;
    }
    return {};
}

QIcon NamedImage::icon(const QString& name)
{
    const QString p = path(name);
    return p.isEmpty() ? QIcon() : QIcon(p);
}

QPixmap NamedImage::pixmap(const QString& name, const QSize& size)
{
    const QString p = path(name);
    if (p.isEmpty())
        return {};
    QImageReader reader(p);
    // Only a valid size is applied, and the reader scales while decoding; the default empty QSize
    // keeps the image's own size.
    if (size.isValid())
        reader.setScaledSize(size);
    return QPixmap::fromImageReader(&reader);
}
