#pragma once

#include <QIODevice>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>

// The QSettings format of the user defaults file: INI text that a plain QSettings with
// IniFormat reads the same, read as IniFormat reads it. QSettings writes the file with it
// once per write, atomically and under its lock file, from the settings it has just
// merged with the file on disk. What it writes differs from IniFormat's text in one way:
// a setting whose value is still what its line in the file read as is written as that
// line stood, byte for byte (also a line that QSettings reads as something else, such as
// a "@Variant(…)" that decodes to nothing), when that line stands alone (no quote or
// escape of it runs on into the next line) and no other line names that setting; else
// the setting gets IniFormat's line.
//
// A file that is not read cleanly (a line that is not an entry, group or comment, a
// group line without its ']' or with text after it, a last line whose quote or escape
// runs into the end) is copied beside itself, byte for byte, before the first write
// replaces it: "<file>.unreadable", or ".unreadable.1" and so on when that name is taken;
// a log line names both files. When no copy can be made, the file is not written.
//
// Every text it writes is private to its user (mode 0600) from the moment it is on the
// disk. A file withheld in a process is not written by that process at all.
class DefaultsFileFormat
{
public:
    static QSettings::Format format();

    // What the last reading of a file in this process did not read as the file says.
    struct Unread
    {
        int line = 0; // the first line that is not read as it says (from 1)
        // The settings that lines of the file name but that are not read from their
        // lines as they stand (a quote that runs on takes the lines after it).
        QStringList settings;
    };
    // Nothing when the file at `path` was read cleanly (or not at all).
    static std::optional<Unread> unreadOf(const QString& path);
    // The copy of the file at `path` as it was read, made now when it was not read
    // cleanly and no copy is kept yet; empty when none was needed or none could be made.
    static QString keepCopyOf(const QString& path);
    // The file at `path` is not written again by this process: its start could not read
    // it, so what the process holds was not made from its lines and must not replace them.
    static void withhold(const QString& path);

private:
    static bool read(QIODevice& device, QSettings::SettingsMap& map);
    static bool write(QIODevice& device, const QSettings::SettingsMap& map);
};
