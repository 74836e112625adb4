#include "services/speech/RQSpeechFramePacer.h"

#include <algorithm>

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
    const qint64 due = qint64(m_ticks) * m_intervalMs - m_clock.elapsed();
    m_timer.start(int(std::max<qint64>(0, due)));
}
