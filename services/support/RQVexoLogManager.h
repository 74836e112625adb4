#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The in-app log: the entries of the current run of the application, kept in
// Documents/logFile.txt as an XML property list whose root is an array of texts.
class RQVexoLogManager
{
public:
    // Appends one entry, stored exactly as given (characters that XML cannot hold
    // are replaced by U+FFFD). A failed write loses the entry and keeps the file whole.
    static void setLogWithLog(const QString& entry);
    // The entries joined with "\n"; nothing when the file is missing or unreadable.
    static std::optional<QString> getLog();
    // Deletes the log file and every item of Documents whose extension is exactly "pcm".
    static void remove();

    static QString logFilePath();
    // The entries of a log file; nothing when it is missing or not an array of texts.
    static std::optional<QStringList> readEntries(const QString& path);

private:
    static bool appendInPlace(const QString& path, const QByteArray& element);
    static bool rewrite(const QString& path, const QStringList& entries);
};
