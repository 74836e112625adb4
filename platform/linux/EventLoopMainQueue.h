#pragma once

#include "platform/MainQueue.h"

// The main queue on Qt's event loop: queued invocations, and precise single-shot
// timers for the delays.
class EventLoopMainQueue : public MainQueue
{
public:
    void async(QObject* context, std::function<void()> work) override;
    void after(int milliseconds, QObject* context, std::function<void()> work) override;
};
