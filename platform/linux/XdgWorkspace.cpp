/*
 * Finds, resolves and starts desktop applications by the XDG rules. applicationDirectories orders
 * the folders. desktopEntries reads every entry once per id, from those folders.
 * resolveApplication turns a name, a path or a file URL into one entry, and defaultBrowser picks
 * the browser from mimeapps.list files. Each start goes through startProgram, which finds the
 * executable and starts it detached in a working directory. Addresses and files open through
 * xdg-open.
 */
#include "platform/linux/XdgWorkspace.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

Q_LOGGING_CATEGORY(lcWorkspace, "vexo.workspace")

namespace {

// The variable counts only when it is set and absolute. Unset or relative, XDG_DATA_HOME gives
// $HOME/.local/share.
QString xdgHome(const char* variable, const QString& belowHome)
{
    const QString v = qEnvironmentVariable(variable);
    return (!v.isEmpty() && QDir::isAbsolutePath(v)) ? QDir::cleanPath(v)
                                                     : QDir::homePath() + u'/' + belowHome;
}

// For example, "/opt/share::rel" gives ["/opt/share"]. If no absolute entry is left, the fallback
// list is used.
QStringList xdgDirs(const char* variable, const QStringList& fallback)
{
    QStringList out;
    for (const QString& d : qEnvironmentVariable(variable).split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(d))
            out << QDir::cleanPath(d);
    return out.isEmpty() ? fallback : out;
}

// The macOS names that stand for a kind of application rather than one program.
QString categoryFor(const QString& application)
{
    if (application == QLatin1String("TextEdit"))
        return QStringLiteral("TextEditor");
    if (application == QLatin1String("Preview"))
        return QStringLiteral("Viewer");
    if (application == QLatin1String("Calculator"))
        return QStringLiteral("Calculator");
    if (application == QLatin1String("System Preferences"))
        return QStringLiteral("Settings");
    return QString();
}

// The desktop file ids that a mimeapps.list names as the defaults of a type.
QStringList defaultsFor(const QString& list, const QString& type)
{
    // An unreadable list names no defaults.
    QFile file(list);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inGroup = false;
    for (const QString& raw : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString line = raw.trimmed();
        // Every group header resets the state; only keys under [Default Applications] count.
        if (line.startsWith(u'[')) {
            inGroup = line == QLatin1String("[Default Applications]");
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // A line with no key before "=" is skipped.
        if (!inGroup || eq <= 0 || line.left(eq).trimmed() != type)
            continue;
        // The first matching line wins. "text/html=a.desktop;b.desktop;" gives ["a.desktop",
        // "b.desktop"], in that order.
        QStringList ids;
        for (const QString& id : line.mid(eq + 1).split(u';', Qt::SkipEmptyParts))
            ids << id.trimmed();
        return ids;
    }
    return {};
}

} // namespace

// The user's folder comes first, then each data directory in order. removeDuplicates keeps the
// first occurrence.
QStringList XdgWorkspace::applicationDirectories()
{
    QStringList dirs{xdgHome("XDG_DATA_HOME", QStringLiteral(".local/share")) +
                     QStringLiteral("/applications")};
    for (const QString& d :
         xdgDirs("XDG_DATA_DIRS", {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")}))
        dirs << d + QStringLiteral("/applications");
    dirs.removeDuplicates();
    return dirs;
}

QList<DesktopEntry> XdgWorkspace::desktopEntries()
{
    QList<DesktopEntry> entries;
    QStringList seen;
    for (const QString& dir : applicationDirectories()) {
        QStringList files;
        // Subfolders are included, since their entries have ids of their own.
        QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        // Sorting makes the order within one folder the same on every run.
        files.sort();
        for (const QString& file : files) {
            // "sub/app.desktop" has the id "sub-app.desktop".
            QString id = QDir(dir).relativeFilePath(file);
            id.replace(u'/', u'-');
            // Folders come most important first, so the first file found with an id is the one
            // used.
            if (seen.contains(id))
                continue;
            seen << id;
            // The id is recorded even when loading fails, so such a file still hides later entries
            // with the same id.
            if (auto entry = DesktopEntry::load(file, id))
                entries << *entry;
        }
    }
    return entries;
}

std::optional<DesktopEntry> XdgWorkspace::defaultBrowser(const QList<DesktopEntry>& entries)
{
    QStringList lists;
    lists << xdgHome("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/mimeapps.list");
    for (const QString& d : xdgDirs("XDG_CONFIG_DIRS", {QStringLiteral("/etc/xdg")}))
        lists << d + QStringLiteral("/mimeapps.list");
    for (const QString& d : applicationDirectories())
        lists << d + QStringLiteral("/mimeapps.list");
    // Lists are read in this order: the user's config, then XDG_CONFIG_DIRS, then the applications
    // folders. Within each list, https is asked first, then http, then text/html. The first named
    // id with a usable entry wins.
    for (const QString& list : lists) {
        if (!QFileInfo::exists(list))
            continue;
        for (const char* key : {"x-scheme-handler/https", "x-scheme-handler/http", "text/html"}) {
            for (const QString& id : defaultsFor(list, QString::fromLatin1(key))) {
                for (const DesktopEntry& e : entries)
                    if (e.id == id && e.type == QLatin1String("Application") && !e.hidden &&
                        !e.exec.isEmpty())
                        return e;
            }
        }
    }
    // When no list names a usable entry, the first shown entry in the WebBrowser category is used,
    // in desktopEntries order.
    for (const DesktopEntry& e : entries)
        if (e.isShownApplication() && e.hasCategory(QStringLiteral("WebBrowser")))
            return e;
    return std::nullopt;
}

std::optional<DesktopEntry> XdgWorkspace::resolveApplication(const QString& application)
{
    // A blank name matches nothing.
    if (application.trimmed().isEmpty())
        return std::nullopt;
    // An entry chosen as a file: its path or file URL.
    const QString file =
        application.startsWith(QLatin1String("file:/")) ? QUrl(application).toLocalFile() : application;
    // A path is taken only as a .desktop file. It is loaded with its file name as its id, and it
    // must be an installed, visible Application with an Exec line.
    if (QDir::isAbsolutePath(file)) {
        if (!file.endsWith(QLatin1String(".desktop")) || !QFileInfo(file).isFile())
            return std::nullopt;
        auto entry = DesktopEntry::load(file, QFileInfo(file).fileName());
        if (!entry || entry->type != QLatin1String("Application") || entry->hidden || entry->exec.isEmpty() ||
            !entry->isInstalled())
            return std::nullopt;
        return entry;
    }
    const QList<DesktopEntry> entries = desktopEntries();
    // When no default browser is found, "Safari" falls through to the name matching below.
    if (application == QLatin1String("Safari")) {
        if (auto browser = defaultBrowser(entries))
            return browser;
    }
    const QString category = categoryFor(application);
    if (!category.isEmpty()) {
        for (const DesktopEntry& e : entries)
            if (e.isShownApplication() && e.hasCategory(category))
                return e;
    }
    // Of two entries with one Name, the later one in the order of the installed list,
    // as the assistant takes the later of two names that match alike.
    for (auto e = entries.crbegin(); e != entries.crend(); ++e)
        if (e->isShownApplication() && e->name == application)
            return *e;
    // This loop runs only when no Name matched exactly. "firefox" finds an entry named "Firefox"
    // here.
    for (auto e = entries.crbegin(); e != entries.crend(); ++e)
        if (e->isShownApplication() && e->name.compare(application, Qt::CaseInsensitive) == 0)
            return *e;
    return std::nullopt;
}

bool XdgWorkspace::startProgram(const QStringList& commandLine, const QString& workingDirectory)
{
    // commandLine must not be empty.
    QString program = commandLine.first();
    // findExecutable searches PATH and returns an empty string when nothing is found, which the
    // next check rejects.
    if (!QDir::isAbsolutePath(program))
        program = QStandardPaths::findExecutable(program);
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
        qCWarning(lcWorkspace) << "no program" << commandLine.first();
        return false;
    }
    // An empty or missing working directory falls back to the home directory.
    const QString dir = QFileInfo(workingDirectory).isDir() ? workingDirectory : QDir::homePath();
    if (!QProcess::startDetached(program, commandLine.mid(1), dir)) {
        qCWarning(lcWorkspace) << "cannot start" << program;
        return false;
    }
    return true;
}

bool XdgWorkspace::start(const DesktopEntry& entry, const QStringList& files)
{
    const auto commandLine = entry.commandLine(files);
    if (!commandLine) {
        qCWarning(lcWorkspace) << "unusable Exec line in" << entry.path;
        return false;
    }
    return startProgram(*commandLine, entry.workingDirectory);
}

std::optional<QString> XdgWorkspace::existingAbsolutePath(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    // Absolute, so that no path is ever read as an option of the program.
    return info.absoluteFilePath();
}

bool XdgWorkspace::openURL(const QUrl& url)
{
    // An address with no scheme is refused before anything starts.
    if (!url.isValid() || url.isEmpty() || url.scheme().isEmpty())
        return false;
    // Local file URLs go through openFile, so they get the same existence check and absolute path
    // as plain paths.
    if (url.isLocalFile())
        return openFile(url.toLocalFile());
    return startProgram({QStringLiteral("xdg-open"), url.toString(QUrl::FullyEncoded)}, QString());
}

bool XdgWorkspace::openFile(const QString& path)
{
    const auto absolute = existingAbsolutePath(path);
    if (!absolute)
        return false;
    return startProgram({QStringLiteral("xdg-open"), *absolute}, QString());
}

bool XdgWorkspace::openFileWithApplication(const QString& path, const QString& application)
{
    const auto absolute = existingAbsolutePath(path);
    if (!absolute)
        return false;
    const auto entry = resolveApplication(application);
    if (!entry)
        return false;
    return start(*entry, {*absolute});
}

bool XdgWorkspace::launchApplication(const QString& application)
{
    const auto entry = resolveApplication(application);
    if (!entry) {
        qCInfo(lcWorkspace) << "no application named" << application;
        return false;
    }
    return start(*entry, {});
}

QList<Workspace::Application> XdgWorkspace::installedApplications()
{
    QList<DesktopEntry> shown;
    for (const DesktopEntry& e : desktopEntries())
        if (e.isShownApplication())
            shown << e;
    // stable_sort keeps the desktopEntries order for names that differ only in case.
    std::stable_sort(shown.begin(), shown.end(), [](const DesktopEntry& a, const DesktopEntry& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    QList<Application> apps;
    const QIcon generic = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    for (const DesktopEntry& e : shown) {
        QIcon icon;
        // An absolute icon path that exists is loaded as a file. Any other name is looked up in
        // the theme, with the generic icon as the fallback.
        if (QDir::isAbsolutePath(e.icon) && QFileInfo::exists(e.icon))
            icon = QIcon(e.icon);
        else if (!e.icon.isEmpty())
            icon = QIcon::fromTheme(e.icon, generic);
        else
            icon = generic;
        apps << Application{e.name, icon};
    }
    return apps;
}

QIcon XdgWorkspace::iconForFile(const QString& path)
{
    QFileIconProvider provider;
    const QFileInfo info(path);
    // An empty or missing path gets the generic file icon.
    if (path.isEmpty() || !info.exists())
        return provider.icon(QAbstractFileIconProvider::File);
    return provider.icon(info);
}
