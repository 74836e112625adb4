/*
 * Installs itself as an application-wide event filter when built and removes itself in remove() or
 * the destructor. eventFilter turns Enter and Leave events of views carrying the tracking property
 * into calls of the two handlers and returns false every time.
 */
#include "ui/controls/RQPointerMonitor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QWidget>

RQPointerMonitor::RQPointerMonitor(std::function<void()> entered, std::function<void()> exited,
                                   QObject* parent)
    : QObject(parent), m_entered(std::move(entered)), m_exited(std::move(exited))
{
    // Without an application instance nothing is installed and isInstalled stays false.
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        m_installed = true;
    }
}

RQPointerMonitor::~RQPointerMonitor()
{
    remove();
}

void RQPointerMonitor::remove()
{
    if (m_installed && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_installed = false;
}

bool RQPointerMonitor::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_installed || (event->type() != QEvent::Enter && event->type() != QEvent::Leave))
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !widget->property("vexoTracksPointer").toBool())
        return false;
    if (event->type() == QEvent::Enter) {
        if (m_entered)
            m_entered();
        return false;
    }
    // QCursor::pos and a top-level window's frameGeometry are both in screen coordinates, so this
    // tests whether the pointer is still over that window.
    const QWidget* window = widget->window();
    if (window->isVisible() && window->frameGeometry().contains(QCursor::pos()))
        return false;
    if (m_exited)
        m_exited();
    return false;
}
