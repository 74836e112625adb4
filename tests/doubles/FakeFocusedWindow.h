#pragma once

#include "platform/FocusedWindow.h"

// The window in front for tests: where a test puts it; empty, as when no window has the
// focus, until then.
class FakeFocusedWindow : public FocusedWindow
{
    Q_OBJECT
public:
    using FocusedWindow::FocusedWindow;

    QRect at;

    QRect frame() override { return at; }
};
