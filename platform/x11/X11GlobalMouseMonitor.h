#pragma once

#include "platform/GlobalMouseMonitor.h"

#include <QSet>

#include <xcb/xcb.h>

#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;
class X11Connection;

// The global mouse monitor on a connection of its own: XInput 2.2 raw button events
// of the master pointer, selected on the root window, which arrive whichever client
// the pointer is over and whoever grabbed it. Raw motion is selected only while the
// left button is held, so a pointer that merely moves costs nothing. Raw events carry
// no position: the point comes from a pointer query when an event is handled, and a
// run of motion events is answered by one query. The button is the logical one (after
// the pointer's button mapping).
class X11GlobalMouseMonitor : public GlobalMouseMonitor
{
    Q_OBJECT
public:
    explicit X11GlobalMouseMonitor(QObject* parent = nullptr);
    ~X11GlobalMouseMonitor() override;

protected:
    bool startWatching() override;
    void stopWatching() override;
    void setMotionWanted(bool wanted) override;

private:
    struct Pointer
    {
        MouseEvent event;
        xcb_window_t child = XCB_NONE;
        quint16 mask = 0;
    };

    bool connect();
    void select(bool motion);
    void readEvents();
    void handleEvents(const std::vector<xcb_generic_event_t*>& events);
    void readPointerMapping();
    std::optional<Pointer> queryPointer(quint32 time) const;
    // Whether the pointer is over a window of this application (its Qt windows).
    bool isOwnWindow(xcb_window_t child) const;
    int logicalButton(quint32 physical) const;
    void disconnect();

    std::unique_ptr<X11Connection> m_conn;
    std::unique_ptr<QSocketNotifier> m_notifier;
    quint8 m_xiOpcode = 0;
    quint16 m_device = 0;
    bool m_motionSelected = false;
    std::vector<quint8> m_buttonMap;
};
