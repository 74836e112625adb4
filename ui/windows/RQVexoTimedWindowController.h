#pragma once

#include "ui/windows/RQVexoFloatingWindowController.h"

#include <QPointer>
#include <QTimer>

class RQPointerMonitor;

// A floating window that closes itself a while (5 seconds) after its content is
// complete. The pointer entering a tracking view of any window of the application
// stops the close timer; leaving one for outside its window starts it again.
class RQVexoTimedWindowController : public RQVexoFloatingWindowController
{
    Q_OBJECT
public:
    static constexpr int kCloseDelayMs = 5000;

    explicit RQVexoTimedWindowController(QWidget* parent = nullptr);
    ~RQVexoTimedWindowController() override;

    // Starts the close timer anew, replacing one that runs.
    void closeWindowWithTimer();
    void closeWindows();
    // Pointer pause: stops the close timer.
    void mouseEntered();
    // Pointer resume: starts the close timer when none runs.
    void mouseExited();

    bool hasCloseTimer() const;
    QTimer* timer() const { return m_timer.data(); }
    bool hasPointerMonitors() const;
    // Tests shorten the delay where waiting the full 5 seconds would only slow them.
    void setCloseDelayForTesting(int ms) { m_closeDelayMs = ms; }

protected:
    // Part of each window's styling step.
    void installPointerMonitors();
    void closeEvent(QCloseEvent* event) override;

private:
    void removePointerMonitors();

    QPointer<QTimer> m_timer;
    RQPointerMonitor* m_enteredMonitor = nullptr;
    RQPointerMonitor* m_exitedMonitor = nullptr;
    int m_closeDelayMs = kCloseDelayMs;
};
