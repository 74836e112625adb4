#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// One XDG desktop entry (the "Desktop Entry" group of a .desktop file), with the
// expansion of its Exec line into a program and its arguments.
class DesktopEntry
{
public:
    // Reads the file; nothing when it holds no "Desktop Entry" group.
    static std::optional<DesktopEntry> load(const QString& path, const QString& id);

    // Splits an Exec value (string escapes already undone) by the quoting rules of
    // the Desktop Entry format; nothing for an unbalanced quote or a trailing escape.
    static std::optional<QStringList> splitExec(const QString& exec);

    // The value of a key of type string: "\s", "\n", "\t", "\r" and "\\" undone.
    static QString unescapeValue(const QString& value);

    QString id;   // desktop file id, e.g. "org.example.Editor.desktop"
    QString path; // absolute path of the file
    QString type;
    QString name;
    QString exec;
    QString icon;
    QString workingDirectory;
    QStringList categories;
    bool hidden = false;
    bool noDisplay = false;

    // An application that menus and the application list show.
    bool isShownApplication() const;
    bool hasCategory(const QString& category) const;

    // The program and its arguments for opening `files` (absolute paths): field codes
    // replaced, each file one argument of its own. Files that the line has no field
    // code for are appended. Nothing when the line is empty or malformed.
    std::optional<QStringList> commandLine(const QStringList& files = {}) const;
};
