/*
 * Writes or removes the desktop entry that makes the program start at login, in the autostart
 * directory that ContainerPaths gives. setEnabled checks the identifier and removes the file when
 * disabling. Otherwise it builds the entry text, with the Exec value from execValue, and writes it
 * through QSaveFile, so readers see either the old file or the whole new one. The program is the
 * executable given at construction, or the running application's path when none was given.
 */
#include "platform/linux/XdgAutostartLoginItem.h"

#include "platform/foundation/ContainerPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcLogin, "vexo.loginitem")

XdgAutostartLoginItem::XdgAutostartLoginItem(QString executable) : m_executable(std::move(executable)) {}

QString XdgAutostartLoginItem::entryPath(const QString& identifier) const
{
    return ContainerPaths::autostartDirectory() + u'/' + identifier + QStringLiteral(".desktop");
}

// Works in two passes: first quoting, then string escaping. "/opt/My App/run" has a space, so it
// becomes "\"/opt/My App/run\"". "/a$b" becomes "\"/a\\$b\"" in the first pass, and the second
// pass doubles that backslash. "/x%y" has no reserved character, so it stays unquoted and becomes
// "/x%%y".
QString XdgAutostartLoginItem::execValue(const QString& program)
{
    // An argument holding a reserved character is quoted; inside the quotes ", `, $
    // and \ take a backslash. The value is then a string, whose own escape rule doubles
    // every backslash; a literal % is written %%.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // A single reserved character anywhere quotes the whole argument.
    bool quote = false;
    for (QChar ch : program) {
        if (reserved.contains(ch))
            quote = true;
    }
    QString arg;
    if (quote) {
        arg += u'"';
        for (QChar ch : program) {
            if (ch == u'"' || ch == u'`' || ch == u'$' || ch == u'\\')
                arg += u'\\';
            arg += ch;
        }
        arg += u'"';
    } else {
        arg = program;
    }
    QString out;
    // A newline is reserved, so it is always inside quotes here; it is written as the two
    // characters \n so the Exec line stays one line.
    for (QChar ch : arg) {
        if (ch == u'\\')
            out += QStringLiteral("\\\\");
        else if (ch == u'%')
            out += QStringLiteral("%%");
        else if (ch == u'\n')
            out += QStringLiteral("\\n");
        else
            out += ch;
    }
    return out;
}

bool XdgAutostartLoginItem::setEnabled(const QString& identifier, bool enabled)
{
    // The identifier becomes a file name inside the autostart directory, so a slash, or an empty
    // name, could place the entry elsewhere.
    if (identifier.isEmpty() || identifier.contains(u'/'))
        return false;
    const QString path = entryPath(identifier);
    if (!enabled) {
        // Disabling counts as done when there is no entry to remove.
        return !QFile::exists(path) || QFile::remove(path);
    }
    const QString program = m_executable.isEmpty() ? QCoreApplication::applicationFilePath() : m_executable;
    if (program.isEmpty())
        return false;
    // mkpath also succeeds when the directory already exists.
    if (!QDir().mkpath(ContainerPaths::autostartDirectory()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Vexo Mouse\n"
                                         "Comment=Voice mouse companion\n"
                                         "Exec=%1\n"
                                         "Icon=vexo-mouse\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(execValue(program));
    file.write(entry.toUtf8());
    // On a failed commit the file at the path is left unchanged.
    if (!file.commit()) {
        qCWarning(lcLogin) << "cannot write" << path << file.errorString();
        return false;
    }
    return true;
}
