/*
 * Turns a backend's raw left-button reports into calls of the installed handlers. m_held marks a
 * press in progress and m_ownPress one that began over an own window; such a press's drags and
 * release are dropped. The backend follows motion only while a reported press is held. Every event
 * is logged, even when no handler runs.
 */
#include "platform/GlobalMouseMonitor.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMouse, "vexo.mouse", QtInfoMsg)

bool GlobalMouseMonitor::install(Handlers handlers)
{
    m_handlers = std::move(handlers);
    m_installed = true;
    return startWatching();
}

void GlobalMouseMonitor::remove()
{
    m_handlers = Handlers();
    m_installed = false;
    stopWatching();
    m_held = false;
    m_ownPress = false;
}

void GlobalMouseMonitor::leftPressed(const MouseEvent& event, bool overOwnWindow)
{
    m_held = true;
    m_ownPress = overOwnWindow;
    setMotionWanted(!overOwnWindow);
    if (overOwnWindow) {
        qCDebug(lcMouse) << "left down over an own window";
        return;
    }
    deliver(m_handlers.leftMouseDown, "left down", event);
}

void GlobalMouseMonitor::pointerMoved(const MouseEvent& event)
{
    if (!isTracking())
        return;
    deliver(m_handlers.leftMouseDragged, "left dragged", event);
}

void GlobalMouseMonitor::leftReleased(const MouseEvent& event)
{
    if (!m_held)
        return;
    // Read before it is cleared, so the release of an unreported press stays unreported.
    const bool own = m_ownPress;
    m_held = false;
    m_ownPress = false;
    setMotionWanted(false);
    if (own)
        return;
    deliver(m_handlers.leftMouseUp, "left up", event);
}

void GlobalMouseMonitor::leftHeldAtStart()
{
    // No down reaches the handlers, yet this press's drags and release do.
    m_held = true;
    m_ownPress = false;
    setMotionWanted(true);
}

void GlobalMouseMonitor::deliver(const Handler& handler, const char* what, const MouseEvent& event)
{
    qCDebug(lcMouse).noquote() << QStringLiteral("%1 %2,%3 at %4")
                                      .arg(QLatin1String(what))
                                      .arg(event.location.x())
                                      .arg(event.location.y())
                                      .arg(event.time);
    // After remove(), or for a handler left empty, the event ends at the log line.
    if (m_installed && handler)
        handler(event);
}
