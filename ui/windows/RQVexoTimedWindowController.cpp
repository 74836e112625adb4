/*
 * Runs the close countdown of floating windows that close on their own. closeWindowWithTimer
 * starts a one-shot timer that calls closeWindows. Pointer monitors that subclasses install pause
 * the countdown through mouseEntered and resume it through mouseExited. Closing or destruction
 * removes the monitors. m_timer is a QPointer, so a timer that has been deleted reads as null.
 */
#include "ui/windows/RQVexoTimedWindowController.h"

#include "ui/controls/RQPointerMonitor.h"

#include <QCloseEvent>
#include <QTimer>

RQVexoTimedWindowController::RQVexoTimedWindowController(QWidget* parent)
    : RQVexoFloatingWindowController(parent)
{
}

RQVexoTimedWindowController::~RQVexoTimedWindowController()
{
    removePointerMonitors();
    if (m_timer)
        m_timer->stop();
}

void RQVexoTimedWindowController::closeWindowWithTimer()
{
    if (m_timer) {
        // The old timer is stopped at once, so it cannot fire while its deletion is deferred.
        m_timer->stop();
        m_timer->deleteLater();
    }
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer); // a coarse timer may fire up to 5 % early
    connect(timer, &QTimer::timeout, this, &RQVexoTimedWindowController::closeWindows);
    // m_closeDelayMs is kCloseDelayMs (5000 ms) unless a test has shortened it before this call; a
    // later change does not alter a timer already started.
    timer->start(m_closeDelayMs);
    m_timer = timer;
}

void RQVexoTimedWindowController::closeWindows()
{
    close();
}

void RQVexoTimedWindowController::mouseEntered()
{
    if (!m_timer)
        return;
    m_timer->stop();
    m_timer->deleteLater();
    // m_timer is cleared now rather than when deleteLater acts, so the next mouseExited sees no
    // timer and starts a new one.
    m_timer = nullptr;
}

void RQVexoTimedWindowController::mouseExited()
{
    // After the timer has fired, m_timer is still non-null (a single-shot timer is not deleted on
    // timeout), so exiting starts nothing; hasCloseTimer reports false because that timer is
    // inactive.
    if (!m_timer)
        closeWindowWithTimer();
}

bool RQVexoTimedWindowController::hasCloseTimer() const
{
    return m_timer && m_timer->isActive();
}

bool RQVexoTimedWindowController::hasPointerMonitors() const
{
    return m_enteredMonitor && m_enteredMonitor->isInstalled();
}

void RQVexoTimedWindowController::installPointerMonitors()
{
    removePointerMonitors();
    m_enteredMonitor = new RQPointerMonitor([this]() { mouseEntered(); }, nullptr, this);
    m_exitedMonitor = new RQPointerMonitor(
        nullptr, [this]() { mouseExited(); }, this);
}

void RQVexoTimedWindowController::removePointerMonitors()
{
    if (m_enteredMonitor)
        m_enteredMonitor->remove();
    if (m_exitedMonitor)
        m_exitedMonitor->remove();
}

void RQVexoTimedWindowController::closeEvent(QCloseEvent* event)
{
    // A closed window hears no further pointer events.
    removePointerMonitors();
    RQVexoFloatingWindowController::closeEvent(event);
}
