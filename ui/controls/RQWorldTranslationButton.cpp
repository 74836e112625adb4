/*
 * Overrides the base button's pointer handling. A left press inside the button sends the action at
 * once, and the release only ends the pressed look. Entering and leaving switch the cursor when
 * the hand cursor is on.
 */
#include "ui/controls/RQWorldTranslationButton.h"

#include <QLoggingCategory>
#include <QMouseEvent>

Q_LOGGING_CATEGORY(lcWorldButton, "vexo.windows")

void RQWorldTranslationButton::mousePressEvent(QMouseEvent* event)
{
    qCDebug(lcWorldButton) << "button mouseDwon";
    // A press with another button, or outside the rect, leaves the button unpressed, so the
    // matching release does nothing.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    setMouseDown(true);
    sendAction();
}

void RQWorldTranslationButton::mouseReleaseEvent(QMouseEvent* event)
{
    qCDebug(lcWorldButton) << "button mouseUp";
    if (event->button() != Qt::LeftButton || !mouseDown())
        return;
    setMouseDown(false);
    update();
}

void RQWorldTranslationButton::enterEvent(QEnterEvent*)
{
    qCDebug(lcWorldButton) << "enter button";
    if (isHandCursor()) {
        setCursor(Qt::PointingHandCursor);
        qCDebug(lcWorldButton) << "enter button set";
    }
}

void RQWorldTranslationButton::leaveEvent(QEvent*)
{
    qCDebug(lcWorldButton) << "exited button";
    if (isHandCursor()) {
        setCursor(Qt::ArrowCursor);
        qCDebug(lcWorldButton) << "exited button set";
    }
}
