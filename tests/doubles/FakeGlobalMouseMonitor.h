#pragma once

#include "platform/GlobalMouseMonitor.h"

// A mouse monitor for tests: the test plays the user's left button; `installations`
// counts install() calls and `motionWanted` shows whether motion is being followed.
class FakeGlobalMouseMonitor : public GlobalMouseMonitor
{
    Q_OBJECT
public:
    using GlobalMouseMonitor::GlobalMouseMonitor;

    bool available = true;
    bool motionWanted = false;
    int installations = 0;

    void press(const QPointF& point, quint32 time, bool overOwnWindow = false)
    {
        leftPressed({point, time}, overOwnWindow);
    }
    void drag(const QPointF& point, quint32 time) { pointerMoved({point, time}); }
    void release(const QPointF& point, quint32 time) { leftReleased({point, time}); }
    // The button was held before the monitor was installed.
    void heldBeforeInstall() { leftHeldAtStart(); }

protected:
    bool startWatching() override
    {
        ++installations;
        return available;
    }
    void stopWatching() override {}
    void setMotionWanted(bool wanted) override { motionWanted = wanted; }
};
