#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// Bookmarks of files and folders the user has chosen: the item's absolute path as
// UTF-8 bytes. Resolving gives the item back while it exists.
class SecurityScopedBookmark
{
public:
    // Nothing for a URL that is not a local file.
    static QByteArray bookmarkData(const QUrl& url);
    // The file URL of the item; an empty URL when the data names nothing that exists.
    static QUrl resolve(const QByteArray& data);
};
