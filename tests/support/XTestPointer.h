#pragma once

#include <QRect>

#include <memory>

class X11Connection;

// The pointer of the X server of $DISPLAY driven through XTest, as a user's mouse: moves
// and left-button clicks at root coordinates, and where a window lies on the screen.
class XTestPointer
{
public:
    XTestPointer();
    ~XTestPointer();

    bool isValid() const;
    void moveTo(const QPoint& point);
    // Moves there, then presses and releases the left button.
    void click(const QPoint& point);
    // The window's rectangle in root coordinates; empty when it does not exist.
    QRect windowRect(quint32 window) const;
    // Runs the event loop until a visible window of the process `pid` lies at `frame` (a
    // popover or prompt where the process said it shows it), so that a click there
    // reaches it; false after `timeoutMs`.
    bool waitForWindowAt(qint64 pid, const QRect& frame, int timeoutMs) const;

private:
    void sync() const;

    std::unique_ptr<X11Connection> m_conn;
};
