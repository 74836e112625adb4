#pragma once

#include <QString>

// Why the user defaults file could not be written, as far as the file and its folder
// tell after the write failed.
struct DefaultsWriteFailure
{
    enum class Reason {
        FolderInPlace, // a folder has the file's name
        FileDenied,    // the file may not be read and written by this user
        FolderDenied,  // no file may be made in its folder (the lock, the new text) or the folder made
        ReadOnlyDisk,  // the file or its folder is on a read-only file system
        Other,         // nothing of the above: a full disk, a failed copy of the old text...
    };

    QString filePath;
    Reason reason = Reason::Other;

    // The failure of a write of the file at `filePath`.
    static DefaultsWriteFailure of(const QString& filePath);
    // The reason in words for the log.
    QString describe() const;
};
