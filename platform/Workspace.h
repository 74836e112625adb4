#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

// Opening addresses, files and applications on the desktop. Applications are the
// XDG desktop entries of the applications folders, known by their Name; the macOS
// names "Safari", "TextEdit", "Preview", "Calculator" and "System Preferences"
// stand for the default browser and the entries of the matching categories.
// Programs are always started directly, never through a shell.
class Workspace : public QObject
{
    Q_OBJECT
public:
    // One installed application: its name and its icon.
    struct Application
    {
        QString name;
        QIcon icon;
    };

    using QObject::QObject;
    ~Workspace() override = default;

    // The default handler of the address; false when nothing could be started.
    virtual bool openURL(const QUrl& url) = 0;
    // The default application of an existing file or folder.
    virtual bool openFile(const QString& path) = 0;
    // An existing file or folder with the application of that name.
    virtual bool openFileWithApplication(const QString& path, const QString& application) = 0;
    // Starts the application of that name (of two with one name, the later one in
    // installedApplications), or of the desktop entry at that path or file URL; false
    // when none is known or it cannot start.
    virtual bool launchApplication(const QString& application) = 0;
    // The installed applications, by name, in a stable order.
    virtual QList<Application> installedApplications() = 0;
    // The icon of a file or folder (a generic one for a missing path).
    virtual QIcon iconForFile(const QString& path) = 0;
};
