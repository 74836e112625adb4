/*
 * Reads XDG desktop entry files and turns their Exec lines into argument lists. load() scans the
 * file line by line and keeps only the keys of a leading "[Desktop Entry]" group, unescaping them
 * through unescapeValue() or unescapeList(). commandLine() splits the stored Exec value with
 * splitExec() and replaces field codes with the given files, the entry's name and the file's own
 * path. isShownApplication() weighs the loaded fields against XDG_CURRENT_DESKTOP and a TryExec
 * lookup.
 */
#include "platform/linux/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

std::optional<DesktopEntry> DesktopEntry::load(const QString& path, const QString& id)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    DesktopEntry entry;
    entry.id = id;
    entry.path = path;
    bool inGroup = false;
    bool seenGroup = false;
    bool anyGroup = false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // The "Desktop Entry" group counts only as the first group of the file.
            inGroup = line == QLatin1String("[Desktop Entry]") && !anyGroup;
            seenGroup = seenGroup || inGroup;
            anyGroup = true;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // Lines without "=", or that begin with it, are skipped.
        if (eq <= 0)
            continue;
        // Localized keys such as "Name[fr]" keep their brackets and match none of the names below.
        // A key given twice keeps its last value.
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Type"))
            entry.type = unescapeValue(value);
        else if (key == QLatin1String("Name"))
            entry.name = unescapeValue(value);
        else if (key == QLatin1String("Exec"))
            entry.exec = unescapeValue(value);
        else if (key == QLatin1String("Icon"))
            entry.icon = unescapeValue(value);
        else if (key == QLatin1String("Path"))
            entry.workingDirectory = unescapeValue(value);
        else if (key == QLatin1String("Categories"))
            entry.categories = unescapeValue(value).split(u';', Qt::SkipEmptyParts);
        else if (key == QLatin1String("OnlyShowIn"))
            entry.onlyShowIn = unescapeList(value);
        else if (key == QLatin1String("NotShowIn"))
            entry.notShowIn = unescapeList(value);
        else if (key == QLatin1String("TryExec"))
            entry.tryExec = unescapeValue(value);
        else if (key == QLatin1String("Hidden"))
            entry.hidden = value == QLatin1String("true");
        else if (key == QLatin1String("NoDisplay"))
            entry.noDisplay = value == QLatin1String("true");
    }
    if (!seenGroup)
        return std::nullopt;
    return entry;
}

QString DesktopEntry::unescapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A plain character, or a lone backslash at the very end, is copied as it is.
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        // An escape pair takes two characters: "a\sb" becomes "a b", and a doubled backslash
        // becomes one.
        const QChar n = value.at(++i);
        if (n == u's')
            out += u' ';
        else if (n == u'n')
            out += u'\n';
        else if (n == u't')
            out += u'\t';
        else if (n == u'r')
            out += u'\r';
        else if (n == u'\\')
            out += u'\\';
        else {
            // Left for the Exec quoting rules.
            out += u'\\';
            // So "\$" comes out unchanged, as two characters, for splitExec() to unquote.
            out += n;
        }
    }
    return out;
}

QStringList DesktopEntry::unescapeList(const QString& value)
{
    QStringList out;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // Any other escape pair is copied whole, so a doubled backslash cannot escape the ";"
        // after it: "x\\;y" gives "x\" and "y".
        if (c == u'\\' && i + 1 < value.size()) {
            // Kept for unescapeValue, but for "\;", which is a plain ";".
            if (value.at(i + 1) == u';')
                current += u';';
            else
                current += value.mid(i, 2);
            ++i;
        } else if (c == u';') {
            // Empty values, as between ";;" or after a final ";", are left out.
            if (!current.isEmpty())
                out << unescapeValue(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        out << unescapeValue(current);
    return out;
}

std::optional<QStringList> DesktopEntry::splitExec(const QString& exec)
{
    QStringList args;
    QString current;
    // An opening quote also sets inArg, so a bare "" still yields one empty argument.
    bool inArg = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\') {
                if (i + 1 == exec.size())
                    return std::nullopt;
                const QChar n = exec.at(i + 1);
                if (n == u'"' || n == u'`' || n == u'$' || n == u'\\') {
                    current += n;
                    ++i;
                } else {
                    current += c;
                }
            } else {
                current += c;
            }
            continue;
        }
        // Outside quotes only space, tab and newline separate arguments. A quote may sit inside an
        // argument, so a"b c"d gives the single argument "ab cd".
        if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inArg)
                args << current;
            current.clear();
            inArg = false;
            continue;
        }
        inArg = true;
        if (c == u'"')
            quoted = true;
        else
            current += c;
    }
    // A quote opened and never closed makes the whole line invalid.
    if (quoted)
        return std::nullopt;
    if (inArg)
        args << current;
    return args;
}

bool DesktopEntry::isShownApplication() const
{
    // The && chain runs the TryExec lookup last, and only when the cheaper checks pass.
    return type == QLatin1String("Application") && !hidden && !noDisplay && !name.isEmpty() &&
           !exec.isEmpty() && isShownIn(currentDesktops()) && isInstalled();
}

bool DesktopEntry::isShownIn(const QStringList& desktops) const
{
    for (const QString& desktop : desktops) {
        if (onlyShowIn.contains(desktop))
            return true;
        if (notShowIn.contains(desktop))
            return false;
    }
    return onlyShowIn.isEmpty();
}

QStringList DesktopEntry::currentDesktops()
{
    // An unset variable gives an empty list, so an entry with an OnlyShowIn list is then not
    // shown.
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
}

bool DesktopEntry::isInstalled() const
{
    if (tryExec.isEmpty())
        return true;
    if (QDir::isAbsolutePath(tryExec)) {
        const QFileInfo program(tryExec);
        return program.isFile() && program.isExecutable();
    }
    return !QStandardPaths::findExecutable(tryExec).isEmpty();
}

bool DesktopEntry::hasCategory(const QString& category) const
{
    return categories.contains(category);
}

std::optional<QStringList> DesktopEntry::commandLine(const QStringList& files) const
{
    const auto split = splitExec(exec);
    // A malformed Exec line, or one made only of blanks, yields nothing.
    if (!split || split->isEmpty())
        return std::nullopt;
    QStringList urls;
    for (const QString& f : files)
        urls << QUrl::fromLocalFile(f).toString(QUrl::FullyEncoded);

    QStringList out;
    bool usedFiles = false;
    for (const QString& arg : *split) {
        // Codes that stand for a whole list of arguments.
        if (arg == QLatin1String("%F") || arg == QLatin1String("%U")) {
            out << (arg == QLatin1String("%F") ? files : urls);
            usedFiles = true;
            continue;
        }
        // A standalone %i becomes two arguments, "--icon" and the icon name, or vanishes when
        // there is no Icon key.
        if (arg == QLatin1String("%i")) {
            if (!icon.isEmpty())
                out << QStringLiteral("--icon") << icon;
            continue;
        }
        if (arg == QLatin1String("%f") || arg == QLatin1String("%u")) {
            // One file per start is what the code asks for; the first is given.
            if (!files.isEmpty())
                out << (arg == QLatin1String("%f") ? files.first() : urls.first());
            // usedFiles is set even when nothing is inserted, so the remaining files are not
            // appended either: "editor %f" with files a and b gives editor a.
            usedFiles = true;
            continue;
        }
        QString expanded;
        bool dropped = false;
        for (qsizetype i = 0; i < arg.size(); ++i) {
            const QChar c = arg.at(i);
            // A lone "%" at the end of an argument is kept as it is.
            if (c != u'%' || i + 1 == arg.size()) {
                expanded += c;
                continue;
            }
            const QChar code = arg.at(++i);
            switch (code.unicode()) {
            case u'%':
                expanded += u'%';
                break;
            case u'f':
            case u'F':
                usedFiles = true;
                // An embedded file code with no file to fill it removes the whole argument:
                // "--file=%f" with no files disappears instead of becoming "--file=".
                if (files.isEmpty())
                    dropped = true;
                else
                    expanded += files.first();
                break;
            case u'u':
            case u'U':
                usedFiles = true;
                if (urls.isEmpty())
                    dropped = true;
                else
                    expanded += urls.first();
                break;
            case u'c':
                expanded += name;
                break;
            case u'k':
                // %k gives the path of the desktop file itself.
                expanded += path;
                break;
            default:
                // %i inside an argument, the deprecated codes and unknown ones are removed.
                break;
            }
        }
        if (!dropped)
            out << expanded;
    }
    // Nothing is left when every argument vanished, as for an Exec of just "%f" with no files.
    if (out.isEmpty())
        return std::nullopt;
    // With no file code anywhere, the files go at the end: Exec "viewer" with files a and b gives
    // viewer a b.
    if (!usedFiles)
        out << files;
    return out;
}
