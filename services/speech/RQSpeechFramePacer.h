#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// Paces the frames of a recording on a fixed grid from the first frame: the n-th tick is
// due n intervals after start(), so the work done at a tick adds no drift. When a tick
// is already past due (the process stalled), the grid starts again one interval after
// now, so the frames that fell due meanwhile still go out paced, not all at once.
class RQSpeechFramePacer : public QObject
{
    Q_OBJECT
public:
    explicit RQSpeechFramePacer(int intervalMs, QObject* parent = nullptr);

    // The first frame went out now: arms the first tick.
    void start();
    // Arms the next tick on the grid (at once when it is already due).
    void next();
    void stop() { m_timer.stop(); }

Q_SIGNALS:
    void tick();

private:
    const int m_intervalMs;
    QTimer m_timer;
    QElapsedTimer m_clock; // since the first frame of the recording
    int m_ticks = 0;
};
