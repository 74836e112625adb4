#pragma once

#include <QString>
#include <QStringList>

// Where the application keeps its files: the container under $XDG_DATA_HOME that
// stands for the sandbox container, and the configuration folder under $XDG_CONFIG_HOME.
// Folders are created on demand with mode 0700.
class ContainerPaths
{
public:
    static QString containerDirectory();       // $XDG_DATA_HOME/vexo-mouse
    static QString documentsDirectory();       // <container>/Documents
    static QStringList documentsDirectories(); // the platform's list of Documents folders (one entry)
    static QString cachesDirectory();          // <container>/Library/Caches
    static QString configDirectory();          // $XDG_CONFIG_HOME/vexo-mouse
    static QString defaultsFile();             // <config>/defaults.conf
    static QString servicesFile();             // $VEXO_SERVICES_FILE or <config>/services.conf
    static QString autostartDirectory();       // $XDG_CONFIG_HOME/autostart
    static QString runtimeDirectory();         // $XDG_RUNTIME_DIR/vexo-mouse, else a private temporary folder

    // Creates `path` (and its parents) when missing; the last component gets mode 0700.
    static bool ensureDirectory(const QString& path);

private:
    static QString xdgDirectory(const char* variable, const QString& fallbackBelowHome);
};
