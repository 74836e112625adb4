#pragma once

#include <QList>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

class X11Connection;

// The system tray of a private X server, as a panel provides it (freedesktop System
// Tray Protocol over XEmbed): it owns the _NET_SYSTEM_TRAY_S<n> selection, announces
// itself with MANAGER, and embeds every icon that asks to dock into a small window of
// its own. It runs on its own connection and thread, so the moments it records do not
// depend on anybody's event loop.
class XEmbedTrayHost
{
public:
    using Clock = std::chrono::steady_clock;

    struct Icon
    {
        quint32 window = 0;
        Clock::time_point dockRequested;
        // When the embedded icon window was mapped inside the tray.
        Clock::time_point mapped;
        bool isMapped = false;
    };

    XEmbedTrayHost();
    ~XEmbedTrayHost();
    XEmbedTrayHost(const XEmbedTrayHost&) = delete;
    XEmbedTrayHost& operator=(const XEmbedTrayHost&) = delete;

    // Claims the tray selection of the default screen of $DISPLAY; false when the
    // display cannot be opened or another tray already owns it.
    bool start();
    // The icons that have docked so far, in order.
    QList<Icon> icons() const;

private:
    void run();
    void dock(quint32 window);

    std::unique_ptr<X11Connection> m_conn;
    quint32 m_manager = 0;
    quint32 m_opcode = 0;
    quint32 m_xembed = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    QList<Icon> m_icons;
    // Container windows of the docked icons, parallel to m_icons.
    QList<quint32> m_containers;
};
