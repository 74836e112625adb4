/*
 * Turns a local file URL into its cleaned absolute path as UTF-8 bytes, and turns such bytes back
 * into a file URL only while that path exists.
 */
#include "platform/foundation/SecurityScopedBookmark.h"

#include <QDir>
#include <QFileInfo>

QByteArray SecurityScopedBookmark::bookmarkData(const QUrl& url)
{
    if (!url.isLocalFile())
        return QByteArray();
    const QString path = url.toLocalFile();
    if (!QDir::isAbsolutePath(path))
        return QByteArray();
    // Collapses "." and ".." and doubled separators: "/a/./b/../c" gives "/a/c".
    return QDir::cleanPath(path).toUtf8();
}

QUrl SecurityScopedBookmark::resolve(const QByteArray& data)
{
    if (data.isEmpty())
        return QUrl();
    const QString path = QString::fromUtf8(data);
    if (!QDir::isAbsolutePath(path) || !QFileInfo::exists(path))
        return QUrl();
    return QUrl::fromLocalFile(path);
}
