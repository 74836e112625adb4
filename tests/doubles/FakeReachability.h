#pragma once

#include "platform/Reachability.h"

// Reachability for tests: reports what the test tells it to.
class FakeReachability : public Reachability
{
    Q_OBJECT
public:
    using Reachability::Reachability;

    int starts = 0;

    void start() override { ++starts; }
    void report(int status) { Q_EMIT statusChanged(status); }
};
