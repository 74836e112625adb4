#include "platform/foundation/DefaultsWriteFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <unistd.h>

namespace {

// Whether this user may do `mode` to `path`; errno tells why not.
bool mayAccess(const QString& path, int mode)
{
    return ::access(QFile::encodeName(path).constData(), mode) == 0;
}

// The folder itself when it exists, else the nearest one above it that does, where the
// missing ones would be made; empty when something else than a folder is in the way.
QString nearestFolder(const QString& folder)
{
    for (QDir dir(folder);; dir.cdUp()) {
        const QFileInfo info(dir.absolutePath());
        if (info.exists())
            return info.isDir() ? info.absoluteFilePath() : QString();
        if (dir.isRoot())
            return {};
    }
}

} // namespace

DefaultsWriteFailure DefaultsWriteFailure::of(const QString& filePath)
{
    DefaultsWriteFailure failure{filePath, Reason::Other};
    const QFileInfo file(filePath);
    const QString folder = file.absolutePath();
    // QSettings writes a new text beside the file, under a lock file beside it, and
    // renames it over the file: the file must be readable and writable, its folder writable.
    if (file.isDir())
        failure.reason = Reason::FolderInPlace;
    else if (file.exists() && !mayAccess(filePath, R_OK | W_OK))
        failure.reason = errno == EROFS ? Reason::ReadOnlyDisk : Reason::FileDenied;
    else if (const QString made = nearestFolder(folder); !made.isEmpty() && !mayAccess(made, W_OK | X_OK))
        failure.reason = errno == EROFS ? Reason::ReadOnlyDisk : Reason::FolderDenied;
    return failure;
}

QString DefaultsWriteFailure::describe() const
{
    switch (reason) {
    case Reason::FolderInPlace:
        return QStringLiteral("a folder has its name");
    case Reason::FileDenied:
        return QStringLiteral("this user may not read and write it");
    case Reason::FolderDenied:
        return QStringLiteral("this user may not make files in its folder");
    case Reason::ReadOnlyDisk:
        return QStringLiteral("it is on a read-only file system");
    case Reason::Other:
        break;
    }
    return QStringLiteral("the system refused the write");
}
