#pragma once

#include "ui/windows/Popover.h"
#include "ui/windows/RQPopoverPresenter.h"

#include <QObject>
#include <QPointer>

// Stands in for the main view controller as the presenter of a page's pickers: it
// records each presentation and shows the picker in a real transient popover.
class PopoverPresenterRecorder : public QObject, public RQPopoverPresenter
{
    Q_OBJECT
public:
    struct Presentation
    {
        QPointer<QWidget> viewController;
        QRect rect;
        QPointer<QWidget> positioningView;
        int preferredEdge = 0;
        int behavior = 0;
        QPointer<Popover> popover;
    };

    void presentViewControllerAsPopover(QWidget* viewController, const QRect& rect, QWidget* positioningView,
                                        int preferredEdge, int behavior) override
    {
        Presentation p{viewController, rect, positioningView, preferredEdge, behavior, nullptr};
        p.popover = Popover::present(viewController, positioningView);
        presentations.append(p);
    }

    template <class T> T* last() const
    {
        return presentations.isEmpty() ? nullptr
                                       : qobject_cast<T*>(presentations.last().viewController.data());
    }

    QList<Presentation> presentations;
};
