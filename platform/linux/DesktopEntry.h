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
    // The values of a key of type strings: split at each ";" that "\;" does not escape,
    // empty values left out, each value unescaped.
    static QStringList unescapeList(const QString& value);

    QString id;   // desktop file id, e.g. "org.example.Editor.desktop"
    QString path; // absolute path of the file
    QString type;
    QString name;
    QString exec;
    QString icon;
    QString workingDirectory;
    QStringList categories;
    QStringList onlyShowIn;
    QStringList notShowIn;
    QString tryExec;
    bool hidden = false;
    bool noDisplay = false;

    // An application that menus and the application list show: of type Application,
    // neither hidden nor NoDisplay, with a Name and an Exec line, meant for the current
    // desktop (see isShownIn) and installed (see isInstalled).
    bool isShownApplication() const;
    // Whether OnlyShowIn and NotShowIn let the entry show on `desktops`, the names of
    // XDG_CURRENT_DESKTOP in their order: the first name found in either list decides;
    // without one, the entry shows unless it has an OnlyShowIn list. Names match in case.
    bool isShownIn(const QStringList& desktops) const;
    // The desktops named by XDG_CURRENT_DESKTOP, a list separated by colons.
    static QStringList currentDesktops();
    // False when TryExec names a program that is not there: an absolute path that is no
    // executable file, or a name not found on PATH.
    bool isInstalled() const;
    bool hasCategory(const QString& category) const;

    // The program and its arguments for opening `files` (absolute paths): field codes
    // replaced, each file one argument of its own. Files that the line has no field
    // code for are appended. Nothing when the line is empty or malformed.
    std::optional<QStringList> commandLine(const QStringList& files = {}) const;
};
