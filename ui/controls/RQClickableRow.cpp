/*
 * Turns a left press followed by a left release inside the row into one clicked signal; m_pressed
 * carries the press across to the release.
 */
#include "ui/controls/RQClickableRow.h"

#include <QMouseEvent>

RQClickableRow::RQClickableRow(QWidget* parent) : QWidget(parent) {}

void RQClickableRow::mousePressEvent(QMouseEvent* event)
{
    // A press of any other button clears a pending left press.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void RQClickableRow::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click =
        m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Every release clears the press, so a later release with no new press never clicks.
    m_pressed = false;
    event->accept();
    if (click)
        Q_EMIT clicked();
}
