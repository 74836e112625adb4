#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

// A private Secret Service for one test process: gnome-keyring-daemon (secrets component
// only) on the session bus the test runs under (dbus-run-session), its login keyring made
// and unlocked with a password given on stdin, kept in the test home's XDG data folder.
// It refuses to start on a bus where a Secret Service already runs, so it never touches
// a real keyring.
class GnomeKeyringRig
{
public:
    GnomeKeyringRig() = default;
    ~GnomeKeyringRig();
    GnomeKeyringRig(const GnomeKeyringRig&) = delete;
    GnomeKeyringRig& operator=(const GnomeKeyringRig&) = delete;

    // Starts the daemon and waits until it owns org.freedesktop.secrets; `error` says why not.
    bool start(QString* error);

    // secret-tool lookup with these attributes ("service", "s", "account", "a"): the
    // secret's bytes, or nothing when secret-tool finds no item.
    static std::optional<QByteArray> lookup(const QStringList& attributes);
    // secret-tool store with these attributes and the secret on stdin.
    static bool store(const QStringList& attributes, const QByteArray& secret);

private:
    static bool secretServiceOwned();

    QProcess m_daemon;
};
