#pragma once

class QWidget;

// Where the windows the user opens from the status item's menu or that the start opens
// (about, version) come up: centred on the screen of the main window, also while the
// main window is hidden (the screen it shows on when it comes back).
class WindowPlacement
{
public:
    // Moves `window` so that it stands in the middle of the work area of `mainWindow`'s
    // screen; without a main window, of the screen `window` would show on.
    static void centreOnScreenOf(QWidget* window, const QWidget* mainWindow);
};
