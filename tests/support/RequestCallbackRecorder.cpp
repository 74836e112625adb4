/*
 * Counts and keeps what a request callback receives, then checks that exactly one answer came, and
 * on the main thread.
 */
#include "support/RequestCallbackRecorder.h"

#include "support/Wait.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

RQRequestCallback RequestCallbackRecorder::callback()
{
    // The lambda holds a pointer to this recorder, which must outlive every call to it.
    return [this](int c, const QVariant& o) {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            offMainThread = true;
        ++calls;
        code = c;
        object = o;
    };
}

void RequestCallbackRecorder::expectOneAnswer() const
{
    EXPECT_TRUE(waitUntil([&]() { return calls > 0; }));
    EXPECT_TRUE(waitForQueued()); // a second answer already on its way would be counted
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(offMainThread);
}
