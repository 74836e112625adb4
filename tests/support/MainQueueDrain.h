#pragma once

#include "platform/MainQueue.h"
#include "support/Wait.h"

#include <memory>

// Waits until the work queued on `queue` before the call has run, and `rounds` deep the
// work that this work queued in turn: the queue runs its work in order, so a marker
// queued behind it runs after it. False when that takes longer than `timeoutMs`.
inline bool drainMainQueue(MainQueue& queue, int rounds = 3, int timeoutMs = 15000)
{
    for (int i = 0; i < rounds; ++i) {
        auto done = std::make_shared<bool>(false);
        queue.async(nullptr, [done] { *done = true; });
        if (!waitUntil([&done] { return *done; }, timeoutMs))
            return false;
    }
    return true;
}
