#pragma once

#include "ui/controls/RQAssistantBubbleView.h"

// The filled speech bubble of the user's request, its tail on the right edge.
class RQAssistantRightView : public RQAssistantBubbleView
{
    Q_OBJECT
public:
    explicit RQAssistantRightView(QWidget* parent = nullptr);

    // The outline over a frame of `size`, in the view's y-down coordinates.
    static QPainterPath bubblePath(const QSizeF& size);

protected:
    void paintEvent(QPaintEvent* event) override;
};
