#pragma once

#include "platform/MainQueue.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>

#include <algorithm>

// A main queue on a clock of the test's own: queued work runs from the event loop as
// on the desktop, delayed work only when the test moves the clock past its time.
class FakeMainQueue : public MainQueue
{
public:
    struct Delayed
    {
        qint64 due = 0;
        quint64 order = 0;
        QPointer<QObject> context;
        bool hadContext = false;
        std::function<void()> work;
    };

    qint64 now = 0; // milliseconds

    void async(QObject* context, std::function<void()> work) override
    {
        QMetaObject::invokeMethod(context ? context : QCoreApplication::instance(), std::move(work),
                                  Qt::QueuedConnection);
    }

    void after(int milliseconds, QObject* context, std::function<void()> work) override
    {
        m_delayed.append({now + milliseconds, m_next++, context, context != nullptr, std::move(work)});
    }

    // Moves the clock on, running every delayed work that falls due in time order
    // (work queued by it at once runs before the clock moves further).
    void advance(qint64 milliseconds)
    {
        const qint64 end = now + milliseconds;
        for (;;) {
            QCoreApplication::processEvents();
            auto first =
                std::min_element(m_delayed.begin(), m_delayed.end(), [](const Delayed& a, const Delayed& b) {
                    return a.due != b.due ? a.due < b.due : a.order < b.order;
                });
            if (first == m_delayed.end() || first->due > end)
                break;
            Delayed item = std::move(*first);
            m_delayed.erase(first);
            now = item.due;
            if (!item.hadContext || item.context)
                item.work();
        }
        now = end;
        QCoreApplication::processEvents();
    }

    // Delays not yet due.
    QList<qint64> pendingDelays() const
    {
        QList<qint64> due;
        for (const Delayed& item : m_delayed)
            due << item.due - now;
        return due;
    }

private:
    QList<Delayed> m_delayed;
    quint64 m_next = 0;
};
