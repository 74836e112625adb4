/*
 * Runs work on the Qt event loop. async() posts it as a queued call and after() starts a precise
 * single-shot timer, both in the thread of `context`, or of the application object when no context
 * is given.
 */
#include "platform/linux/EventLoopMainQueue.h"

#include <QCoreApplication>
#include <QTimer>

void EventLoopMainQueue::async(QObject* context, std::function<void()> work)
{
    QMetaObject::invokeMethod(context ? context : QCoreApplication::instance(), std::move(work),
                              Qt::QueuedConnection);
}

void EventLoopMainQueue::after(int milliseconds, QObject* context, std::function<void()> work)
{
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, context ? context : QCoreApplication::instance(),
                       std::move(work));
}
