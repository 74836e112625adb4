#pragma once

#include "services/net/RQRequestCallback.h"

#include <QVariant>

// Records what a request's (code, object) callback received: how often, the last
// answer, and whether any call came off the main thread.
struct RequestCallbackRecorder
{
    int calls = 0;
    int code = -1;
    QVariant object;
    bool offMainThread = false;

    RQRequestCallback callback();
    // Waits for the answer, lets what is queued run (a second answer already on its way
    // would be counted), and expects exactly one answer, on the main thread.
    void expectOneAnswer() const;
};
