#pragma once

#include <QApplication>
#include <QList>
#include <QWidget>

// The top-level windows of this process, by class.
class TopLevelWindows
{
public:
    // The visible top-level windows of the class T.
    template <class T> static QList<T*> visible()
    {
        QList<T*> shown;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<T*>(w); window && window->isVisible())
                shown << window;
        }
        return shown;
    }

    // The visible ones of `windows`.
    template <class T> static QList<T*> visibleOf(const QList<T*>& windows)
    {
        QList<T*> shown;
        for (T* window : windows)
            if (window->isVisible())
                shown << window;
        return shown;
    }

    // Deletes every top-level window of one of the classes T.
    template <class... T> static void close()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if ((qobject_cast<T*>(w) || ...))
                delete w;
    }
};
