#pragma once

#include "support/Wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <functional>

// Runs the event loop until `done` holds or `timeoutMs` passes, sleeping only inside
// the event loop: an event (a socket that became readable, a queued call) is handled
// the moment it arrives, unlike waitUntil(), which naps between rounds. `done` is
// also looked at every `pollMs` milliseconds, for conditions that no event announces.
inline bool promptlyUntil(const std::function<bool()>& done, int timeoutMs = kOutcomeTimeoutMs,
                          int pollMs = 1)
{
    QDeadlineTimer deadline(timeoutMs);
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(pollMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}
