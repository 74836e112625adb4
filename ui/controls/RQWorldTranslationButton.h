#pragma once

#include "ui/controls/RQVexoCustomButton.h"

// The custom-drawn button that fires its action when the mouse button goes down, and
// logs its pointer events.
class RQWorldTranslationButton : public RQVexoCustomButton
{
    Q_OBJECT
public:
    using RQVexoCustomButton::RQVexoCustomButton;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};
