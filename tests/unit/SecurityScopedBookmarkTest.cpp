// File bookmarks: the absolute path as UTF-8 bytes, resolved while the item exists.
#include "platform/foundation/SecurityScopedBookmark.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Each URL is turned into bookmark data and compared. Then the bytes of the file and of the
// directory are resolved back, first while both exist and then after the file is removed.
TEST(SecurityScopedBookmark, MadeFromLocalFilesAndResolvedWhileTheyExist)
{
    QTemporaryDir dir;
    // The name mixes CJK characters, a space and a literal "%20", so the expected data is the
    // exact UTF-8 path with nothing percent-decoded.
    const QString file = dir.path() + QStringLiteral("/今天 a%20b.txt");
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));

    struct Case
    {
        QUrl url;
        QByteArray data;
    };
    // The "sub/.." form must yield the plain file path. A web URL and an empty URL yield empty
    // data.
    const Case cases[] = {
        {QUrl::fromLocalFile(file), file.toUtf8()},
        {QUrl::fromLocalFile(dir.path() + QStringLiteral("/sub/../今天 a%20b.txt")), file.toUtf8()},
        {QUrl::fromLocalFile(dir.path()), dir.path().toUtf8()},
        {QUrl(QStringLiteral("https://example.com/a")), QByteArray()},
        {QUrl(), QByteArray()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SecurityScopedBookmark::bookmarkData(c.url), c.data) << c.url.toString().toStdString();

    EXPECT_EQ(SecurityScopedBookmark::resolve(file.toUtf8()), QUrl::fromLocalFile(file));
    EXPECT_EQ(SecurityScopedBookmark::resolve(dir.path().toUtf8()), QUrl::fromLocalFile(dir.path()));
    ASSERT_TRUE(QFile::remove(file));
    // Resolving the bytes of a removed file gives an empty URL.
    EXPECT_TRUE(SecurityScopedBookmark::resolve(file.toUtf8()).isEmpty());
}
