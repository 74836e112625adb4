#pragma once

#include <QObject>

#include <functional>

// Work handed to the main thread: at once (after the work queued before it) or after a
// delay. Work whose context object is gone by then does not run.
class MainQueue
{
public:
    virtual ~MainQueue() = default;
    // Runs `work` from the event loop, after everything queued before it.
    virtual void async(QObject* context, std::function<void()> work) = 0;
    // Runs `work` `milliseconds` from now.
    virtual void after(int milliseconds, QObject* context, std::function<void()> work) = 0;
};
