#pragma once

#include "platform/PrimarySelection.h"

#include <QCoreApplication>
#include <QList>

// PRIMARY for tests: the text a program set and the server time it set it at. Each
// read is recorded with its `since` and answered from the event loop, as the desktop
// does; with `holdAnswers` the reads wait until the test calls answerAll().
class FakePrimarySelection : public PrimarySelection
{
    Q_OBJECT
public:
    using PrimarySelection::PrimarySelection;

    bool hasOwner = false;
    QString text;
    quint32 setAt = 0;
    bool holdAnswers = false;
    QList<quint32> reads; // the `since` of every read

    // A program selects `selected` at server time `time`.
    void select(const QString& selected, quint32 time)
    {
        hasOwner = true;
        text = selected;
        setAt = time;
    }

    void readText(quint32 since, Callback callback) override
    {
        reads << since;
        m_pending.append({since, std::move(callback)});
        if (!holdAnswers)
            QMetaObject::invokeMethod(this, &FakePrimarySelection::answerOne, Qt::QueuedConnection);
    }

    void answerAll()
    {
        while (!m_pending.isEmpty())
            answerOne();
    }

private:
    struct Pending
    {
        quint32 since;
        Callback callback;
    };

    void answerOne()
    {
        if (m_pending.isEmpty())
            return;
        const Pending read = m_pending.takeFirst();
        const bool set = hasOwner && !text.isEmpty() && (read.since == 0 || qint32(setAt - read.since) >= 0);
        read.callback(set ? text : QString());
    }

    QList<Pending> m_pending;
};
