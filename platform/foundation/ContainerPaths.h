#pragma once

#include <QString>
#include <QStringList>

// Where the application keeps its files: the container under $XDG_DATA_HOME that
// stands for the sandbox container, and the configuration folder under $XDG_CONFIG_HOME.
// Both are private: every folder of the container and of the configuration folder has
// mode 0700, from the top folder down, also when it was made earlier with a wider mode.
class ContainerPaths
{
public:
    static QString containerDirectory();       // $XDG_DATA_HOME/vexo-mouse
    static QString documentsDirectory();       // <container>/Documents
    static QStringList documentsDirectories(); // the platform's list of Documents folders (one entry)
    static QString cachesDirectory();          // <container>/Library/Caches (not created)
    static QString configDirectory();          // $XDG_CONFIG_HOME/vexo-mouse
    static QString defaultsFile();             // <config>/defaults.conf
    static QString servicesFile();             // $VEXO_SERVICES_FILE or <config>/services.conf
    static QString autostartDirectory();       // $XDG_CONFIG_HOME/autostart
    // $XDG_RUNTIME_DIR/vexo-mouse, else <temporary folder>/vexo-mouse-<uid>; not created.
    static QString runtimeDirectory();

    // Creates `path` (and its parents) when missing. Inside the container or the
    // configuration folder every folder from that top folder down to `path` gets mode
    // 0700; elsewhere only `path` itself. False when `path` is no folder afterwards.
    static bool ensureDirectory(const QString& path);
    // Gives the container, the configuration folder and every folder below them that
    // exists mode 0700 (start-up); creates nothing.
    static void tightenPrivateFolders();

private:
    static QString xdgDirectory(const char* variable, const QString& fallbackBelowHome);
};
