#pragma once

#include "platform/MouseEvent.h"

#include <QObject>

#include <functional>

// System-wide watch of the logical left mouse button: its press, the pointer moving
// while it is held, and its release, in every application. A press over one of this
// application's own windows is not reported, nor anything until its release (as the
// global monitors of other systems do not see the application's own events).
class GlobalMouseMonitor : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const MouseEvent&)>;
    struct Handlers
    {
        Handler leftMouseDown;
        Handler leftMouseDragged;
        Handler leftMouseUp;
    };

    using QObject::QObject;
    ~GlobalMouseMonitor() override = default;

    // Replaces the handlers installed before, if any: at most one set exists. The
    // state of a press in progress survives a reinstallation. False when the events
    // cannot be watched (no X11 display, no XInput 2.2).
    bool install(Handlers handlers);
    // No handler runs afterwards.
    void remove();
    bool isInstalled() const { return m_installed; }
    // The left button is held by a press that is being reported.
    bool isTracking() const { return m_held && !m_ownPress; }

protected:
    // Begins watching, or keeps watching as before (each installation asks); true when
    // events arrive.
    virtual bool startWatching() = 0;
    virtual void stopWatching() = 0;
    // The backend follows pointer motion only while this asks for it.
    virtual void setMotionWanted(bool wanted) = 0;

    // What a backend saw, in order. A press over an own window starts a press that is
    // not reported until its release.
    void leftPressed(const MouseEvent& event, bool overOwnWindow);
    void pointerMoved(const MouseEvent& event);
    void leftReleased(const MouseEvent& event);
    // The left button was already held when watching began (its press was missed).
    void leftHeldAtStart();

private:
    void deliver(const Handler& handler, const char* what, const MouseEvent& event);

    Handlers m_handlers;
    bool m_installed = false;
    bool m_held = false;
    bool m_ownPress = false;
};
