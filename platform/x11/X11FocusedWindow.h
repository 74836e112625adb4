#pragma once

#include "platform/FocusedWindow.h"

#include <memory>

class X11Connection;

// The focus window as a paste finds it (X11PasteWindow), placed through the server's
// tree: its top-left corner on the root window and its size.
class X11FocusedWindow : public FocusedWindow
{
    Q_OBJECT
public:
    explicit X11FocusedWindow(QObject* parent = nullptr);
    ~X11FocusedWindow() override;

    QRect frame() override;

private:
    std::unique_ptr<X11Connection> m_conn;
};
