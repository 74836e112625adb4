#pragma once

#include "platform/Workspace.h"
#include "platform/linux/DesktopEntry.h"

#include <QStringList>

#include <optional>

// The workspace of an XDG desktop: xdg-open for addresses and files, desktop entries
// of $XDG_DATA_HOME/applications and $XDG_DATA_DIRS/*/applications for applications,
// the default browser from mimeapps.list. Programs start detached, with their
// arguments passed as they are (no shell).
class XdgWorkspace : public Workspace
{
    Q_OBJECT
public:
    using Workspace::Workspace;

    bool openURL(const QUrl& url) override;
    bool openFile(const QString& path) override;
    bool openFileWithApplication(const QString& path, const QString& application) override;
    bool launchApplication(const QString& application) override;
    QList<Application> installedApplications() override;
    QIcon iconForFile(const QString& path) override;

    // The applications folders, most important first.
    static QStringList applicationDirectories();
    // Every desktop entry by id; an id found in an earlier folder hides later ones.
    static QList<DesktopEntry> desktopEntries();
    // The shown entry that a name stands for (see Workspace); of several entries with
    // that Name, the last of them.
    static std::optional<DesktopEntry> resolveApplication(const QString& application);
    // The entry of the default web browser.
    static std::optional<DesktopEntry> defaultBrowser(const QList<DesktopEntry>& entries);

private:
    static bool start(const DesktopEntry& entry, const QStringList& files);
    static bool startProgram(const QStringList& commandLine, const QString& workingDirectory);
    static std::optional<QString> existingAbsolutePath(const QString& path);
};
