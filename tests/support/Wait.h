#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>
#include <memory>

// How long a test waits for an outcome it expects before it gives up. Generous on
// purpose: the wait ends as soon as the outcome is there, and a loaded machine may be
// slow to get there.
inline constexpr int kOutcomeTimeoutMs = 15000;

// Runs the event loop until `done` holds or `timeoutMs` passes; the result of `done`.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = kOutcomeTimeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Runs the event loop until everything posted to it before this call (queued calls,
// posted events) has been handled; false when that takes longer than `timeoutMs`.
// For a test that proves that queued work did not do something.
inline bool waitForQueued(int timeoutMs = kOutcomeTimeoutMs)
{
    auto done = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [done] { *done = true; }, Qt::QueuedConnection);
    return waitUntil([done] { return *done; }, timeoutMs);
}

// Runs the event loop for `ms` milliseconds. Only for a test that proves that nothing
// happens within a given time; a test that expects an outcome waits for it (waitUntil).
inline void spinFor(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    // Whatever fell due during the last nap is handled before the test looks.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
