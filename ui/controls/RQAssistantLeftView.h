#pragma once

#include "ui/controls/RQAssistantBubbleView.h"

// The outlined speech bubble of the assistant's answer, its tail on the left edge.
class RQAssistantLeftView : public RQAssistantBubbleView
{
    Q_OBJECT
public:
    explicit RQAssistantLeftView(QWidget* parent = nullptr);

    // The outline over a frame of `size`, in the view's y-down coordinates.
    static QPainterPath bubblePath(const QSizeF& size);

protected:
    void paintEvent(QPaintEvent* event) override;
};
