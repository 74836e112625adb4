#pragma once

#include <QRect>

class QWidget;

// What shows the popovers of a settings page: the page asks its target (the main view
// controller) to present a picker; the page never presents one itself.
class RQPopoverPresenter
{
public:
    // The maximum-Y edge of the positioning rectangle, and the transient behaviour.
    static constexpr int kPreferredEdgeMaxY = 3;
    static constexpr int kBehaviorTransient = 1;

    virtual ~RQPopoverPresenter() = default;
    // Shows `viewController` in a popover at `positioningView`; `rect` is given in that
    // view's coordinates. A transient popover closes on a click outside it.
    virtual void presentViewControllerAsPopover(QWidget* viewController, const QRect& rect,
                                                QWidget* positioningView, int preferredEdge,
                                                int behavior) = 0;
};
