#include "ui/windows/WindowPlacement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

void WindowPlacement::centreOnScreenOf(QWidget* window, const QWidget* mainWindow)
{
    QScreen* screen = mainWindow ? mainWindow->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Before the window is first shown its frame is not known yet: its own size stands
    // for it, and the window manager's decoration moves it by no more than its margins.
    QRect frame(QPoint(0, 0), window->frameGeometry().size());
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}
