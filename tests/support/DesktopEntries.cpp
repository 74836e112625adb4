/*
 * Points XDG_DATA_DIRS at a temporary folder for as long as the object lives, and writes
 * application entries into it or into the test home's data folder. The destructor puts
 * XDG_DATA_DIRS and XDG_CURRENT_DESKTOP back. The two fixed sets chain their writes with &&, so
 * the first failed write stops the rest.
 */
#include "support/DesktopEntries.h"

#include "support/TestHome.h"

#include <QDir>
#include <QFile>

// XDG_DATA_DIRS is read before the constructor body replaces it. It is an empty array when the
// variable is unset.
DesktopEntries::DesktopEntries(const TestHome& home)
    : m_userData(home.data()), m_saved(qgetenv("XDG_DATA_DIRS"))
{
    // Kept as an optional so the destructor can tell "was unset" apart from "was set".
    // addNotForThisDesktop changes this variable.
    if (qEnvironmentVariableIsSet("XDG_CURRENT_DESKTOP"))
        m_savedDesktop = qgetenv("XDG_CURRENT_DESKTOP");
    // Only the temporary folder is listed, so the system's installed entries take no part.
    qputenv("XDG_DATA_DIRS", m_system.path().toUtf8());
}

DesktopEntries::~DesktopEntries()
{
    qputenv("XDG_DATA_DIRS", m_saved);
    // An unset variable is removed again rather than left as "Openbox".
    if (m_savedDesktop)
        qputenv("XDG_CURRENT_DESKTOP", *m_savedDesktop);
    else
        qunsetenv("XDG_CURRENT_DESKTOP");
}

QString DesktopEntries::addUser(const QString& id, const QByteArray& lines) const
{
    return write(m_userData, id, lines);
}

QString DesktopEntries::addSystem(const QString& id, const QByteArray& lines) const
{
    return write(m_system.path(), id, lines);
}

// If one write fails, the entries after it are not written.
bool DesktopEntries::addShownAndHidden() const
{
    return !addUser(QStringLiteral("org.vexo.Notes.desktop"), "Name=Vexo Notes\n").isEmpty() &&
           !addUser(QStringLiteral("org.vexo.Helper.desktop"), "Name=Vexo Helper\nNoDisplay=true\n")
                .isEmpty() &&
           !addSystem(QStringLiteral("org.vexo.Gone.desktop"), "Name=Vexo Gone\nHidden=true\n").isEmpty() &&
           !addSystem(QStringLiteral("org.vexo.Mail.desktop"), "Name=Vexo Mail\n").isEmpty();
}

bool DesktopEntries::addNotForThisDesktop() const
{
    // This changes this process's environment until the destructor restores it.
    qputenv("XDG_CURRENT_DESKTOP", "Openbox");
    return !addSystem(QStringLiteral("xfce-wm-tweaks.desktop"),
                      "Name=Window Manager Tweaks\nOnlyShowIn=XFCE;\n")
                .isEmpty() &&
           !addSystem(QStringLiteral("xfce-workspaces.desktop"), "Name=Workspaces\nOnlyShowIn=XFCE;\n")
                .isEmpty() &&
           !addUser(QStringLiteral("org.vexo.NotHere.desktop"), "Name=Vexo Not Here\nNotShowIn=Openbox;\n")
                .isEmpty() &&
           !addSystem(QStringLiteral("org.vexo.Uninstalled.desktop"),
                      "Name=Vexo Uninstalled\nTryExec=vexo-no-such-program\n")
                .isEmpty();
}

// The mkpath result is not checked: a folder that could not be made shows up as a failed open.
// Every file starts with the group header, so `lines` must be plain key=value lines. Opening
// WriteOnly replaces an entry with the same id.
QString DesktopEntries::write(const QString& dataFolder, const QString& id, const QByteArray& lines)
{
    const QString folder = dataFolder + QStringLiteral("/applications");
    QDir().mkpath(folder);
    QFile f(folder + u'/' + id);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(QByteArray("[Desktop Entry]\nType=Application\nExec=true\n") + lines) < 0)
        return QString();
    return f.fileName();
}
