#include "platform/foundation/ContainerPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

QString ContainerPaths::xdgDirectory(const char* variable, const QString& fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    // The XDG rules ignore relative paths.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(QDir::homePath() + u'/' + fallbackBelowHome);
}

QString ContainerPaths::containerDirectory()
{
    return xdgDirectory("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/vexo-mouse");
}

QString ContainerPaths::documentsDirectory()
{
    const QString path = containerDirectory() + QStringLiteral("/Documents");
    ensureDirectory(path);
    return path;
}

QStringList ContainerPaths::documentsDirectories()
{
    return {documentsDirectory()};
}

QString ContainerPaths::cachesDirectory()
{
    const QString path = containerDirectory() + QStringLiteral("/Library/Caches");
    ensureDirectory(containerDirectory() + QStringLiteral("/Library"));
    ensureDirectory(path);
    return path;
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
    ensureDirectory(path);
    return path;
}

bool ContainerPaths::ensureDirectory(const QString& path)
{
    QFileInfo info(path);
    if (info.isDir())
        return true;
    if (!QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
