/*
 * Works out the application's folders from the XDG environment variables, falling back to folders
 * below the home folder, and keeps the container and the configuration folder at mode 0700. Each
 * path is computed anew from the environment on every call. Only documentsDirectory and
 * ensureDirectory create folders. ensureDirectory tightens each folder from the private root down
 * to its target, while tightenPrivateFolders walks every existing subfolder once at start-up.
 * makePrivate changes only folders of the effective user and logs a failed chmod instead of
 * failing.
 */
#include "platform/foundation/ContainerPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcContainer, "vexo.container")

namespace {

// Mode 0700 for a folder of this user; false when `path` is no folder.
bool makePrivate(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    if (::stat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // Masking with 07777 keeps the setuid, setgid and sticky bits in the test, so a 02700 folder
    // is still changed to 0700. A folder of another user is left alone but still counts as a
    // folder.
    if ((info.st_mode & 07777) == 0700 || info.st_uid != ::geteuid())
        return true;
    if (::chmod(native.constData(), 0700) != 0)
        qCWarning(lcContainer).noquote() << "cannot make the folder" << path << "private (mode 0700)";
    return true;
}

// The container or the configuration folder when `path` is one of them or lies inside.
QString privateRootOf(const QString& path)
{
    for (const QString& root : {ContainerPaths::containerDirectory(), ContainerPaths::configDirectory()}) {
        // The '/' keeps a sibling such as ".../vexo-mouse-old" from counting as inside
        // ".../vexo-mouse".
        if (path == root || path.startsWith(root + u'/'))
            return root;
    }
    return QString();
}

} // namespace

QString ContainerPaths::xdgDirectory(const char* variable, const QString& fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    // The XDG rules ignore relative paths.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    // An unset or relative XDG_DATA_HOME with home /home/u gives /home/u/.local/share.
    return QDir::cleanPath(QDir::homePath() + u'/' + fallbackBelowHome);
}

QString ContainerPaths::containerDirectory()
{
    return xdgDirectory("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/vexo-mouse");
}

QString ContainerPaths::documentsDirectory()
{
    const QString path = containerDirectory() + QStringLiteral("/Documents");
    // The folder is made on every call; when that fails, the path is returned all the same.
    ensureDirectory(path);
    return path;
}

QStringList ContainerPaths::documentsDirectories()
{
    return {documentsDirectory()};
}

QString ContainerPaths::cachesDirectory()
{
    return containerDirectory() + QStringLiteral("/Library/Caches");
}

QString ContainerPaths::configDirectory()
{
    return xdgDirectory("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/vexo-mouse");
}

QString ContainerPaths::defaultsFile()
{
    return configDirectory() + QStringLiteral("/defaults.conf");
}

QString ContainerPaths::servicesFile()
{
    const QString named = qEnvironmentVariable("VEXO_SERVICES_FILE");
    // A non-empty VEXO_SERVICES_FILE is returned as given, neither cleaned nor checked for being
    // absolute.
    if (!named.isEmpty())
        return named;
    return configDirectory() + QStringLiteral("/services.conf");
}

QString ContainerPaths::autostartDirectory()
{
    return xdgDirectory("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/autostart");
}

QString ContainerPaths::runtimeDirectory()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString path;
    if (!base.isEmpty() && QDir::isAbsolutePath(base))
        path = QDir::cleanPath(base) + QStringLiteral("/vexo-mouse");
    else
        path = QDir::tempPath() + QStringLiteral("/vexo-mouse-") + QString::number(getuid());
    return path;
}

bool ContainerPaths::ensureDirectory(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    // mkpath makes the missing parents too; a file in the way leaves isDir false and mkpath fails,
    // giving false.
    if (!QFileInfo(clean).isDir() && !QDir().mkpath(clean))
        return false;
    const QString root = privateRootOf(clean);
    if (root.isEmpty())
        return makePrivate(clean);
    QString folder = root;
    bool ok = makePrivate(folder);
    // With root R and path R/Documents/a, the rest "/Documents/a" splits into Documents and a, so
    // R, R/Documents and R/Documents/a are each made private.
    for (const QString& part : clean.mid(root.size()).split(u'/', Qt::SkipEmptyParts)) {
        folder += u'/' + part;
        // makePrivate runs before the &&, so the later folders are still tightened after one
        // fails.
        ok = makePrivate(folder) && ok;
    }
    return ok;
}

void ContainerPaths::tightenPrivateFolders()
{
    for (const QString& root : {containerDirectory(), configDirectory()}) {
        // A missing root is skipped, since nothing is created here.
        if (!QFileInfo(root).isDir())
            continue;
        makePrivate(root);
        // Links are left alone: what they point at is not ours to change.
        QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            makePrivate(it.next());
    }
}
