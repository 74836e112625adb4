#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// A D-Bus session bus of its own (dbus-daemon --session) for programs that must never
// reach the bus of whoever runs the tests, and that need one: a D-Bus activated server
// (gnome-terminal's), a single-instance check. Services it activates inherit its
// environment. It ends with the object.
class PrivateSessionBus
{
public:
    PrivateSessionBus() = default;
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Starts the daemon with the environment `environment`, its socket and its log in
    // `folder`; returns once it listens. Empty on success, else why not.
    QString start(const QString& folder, const QProcessEnvironment& environment);
    // The address for DBUS_SESSION_BUS_ADDRESS; empty until it listens.
    QString address() const { return m_address; }
    // Ends the daemon; true when it ended when asked to.
    bool stop();
    // What the daemon wrote, for a failure message.
    QString output() const;

private:
    QProcess m_daemon;
    QString m_address;
    QString m_log;
};
