#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <optional>

class TestHome;

// Application entries (.desktop files) for a test: the user's in the data folder of the
// test home, the system's in a temporary folder that XDG_DATA_DIRS names while this
// object lives. The variable, and XDG_CURRENT_DESKTOP, are restored after.
class DesktopEntries
{
public:
    explicit DesktopEntries(const TestHome& home);
    ~DesktopEntries();
    DesktopEntries(const DesktopEntries&) = delete;
    DesktopEntries& operator=(const DesktopEntries&) = delete;

    // An application entry `id` of the user's or of the system's; see write().
    QString addUser(const QString& id, const QByteArray& lines) const;
    QString addSystem(const QString& id, const QByteArray& lines) const;

    // Two entries that are shown ("Vexo Notes" of the user's, "Vexo Mail" of the
    // system's) and two that are not: "Vexo Helper" (NoDisplay, the user's) and "Vexo
    // Gone" (Hidden, the system's). False when one could not be written.
    bool addShownAndHidden() const;
    // Makes this an Openbox session (XDG_CURRENT_DESKTOP) and adds entries that are not
    // shown in it: two of XFCE's ("Window Manager Tweaks" and "Workspaces",
    // OnlyShowIn=XFCE), "Vexo Not Here" (NotShowIn=Openbox) and "Vexo Uninstalled"
    // (TryExec of a program that is nowhere). False when one could not be written.
    bool addNotForThisDesktop() const;

    // Writes the application entry `id` (Type=Application, Exec=true and `lines`) into
    // the applications folder below `dataFolder`; its path, empty when it could not be
    // written.
    static QString write(const QString& dataFolder, const QString& id, const QByteArray& lines);

private:
    QString m_userData;
    QTemporaryDir m_system;
    QByteArray m_saved;
    std::optional<QByteArray> m_savedDesktop;
};
