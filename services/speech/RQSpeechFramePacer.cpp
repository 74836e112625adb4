#include "services/speech/RQSpeechFramePacer.h"

RQSpeechFramePacer::RQSpeechFramePacer(int intervalMs, QObject* parent)
    : QObject(parent), m_intervalMs(intervalMs)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RQSpeechFramePacer::tick);
}

void RQSpeechFramePacer::start()
{
    m_clock.start();
    m_ticks = 0;
    next();
}

void RQSpeechFramePacer::next()
{
    ++m_ticks;
    qint64 due = qint64(m_ticks) * m_intervalMs - m_clock.elapsed();
    if (due < 0) {
        // The tick is already past due: the grid starts again from now, one interval on.
        m_clock.start();
        m_ticks = 1;
        due = m_intervalMs;
    }
    m_timer.start(int(due));
}
