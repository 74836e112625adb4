#pragma once

#include <QPainterPath>
#include <QWidget>

#include <initializer_list>

// The speech bubbles of the assistant's conversation: a one-point blue line around an
// outline that each bubble shapes, filled or not.
class RQAssistantBubbleView : public QWidget
{
    Q_OBJECT
protected:
    explicit RQAssistantBubbleView(QWidget* parent = nullptr);

    // The closed outline through `points`, given bottom-up in a frame `height` tall,
    // flipped into the view's y-down coordinates.
    static QPainterPath flippedOutline(std::initializer_list<QPointF> points, double height);
    // Draws `outline` (made for the view's size less a point) half a point in, so that the
    // one-point line lies inside the frame.
    void paintBubble(const QPainterPath& outline, bool filled);
};
