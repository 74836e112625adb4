/*
 * Shows one content widget in a frameless Qt popup placed under or over an anchor rectangle.
 * present builds the popover, takes over the content and deletes the popover on close.
 * showRelativeToRect sizes it to the content, positions it with placement, shows it and focuses
 * the first tab-focusable control. hideEvent reports each hide through closed.
 */
#include "ui/windows/Popover.h"

#include "ui/controls/RQKeyboardWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

Popover::Popover(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The popup has the keyboard while it is open; Escape closes it (QWidget's own).
    RQKeyboardWindow::attach(this, {});
}

void Popover::setContentWidget(QWidget* content)
{
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (content) {
        content->setParent(this);
        layout()->addWidget(content);
    }
}

QPoint Popover::placement(const QRect& anchor, const QSize& size, const QRect& screen)
{
    // Example: an anchor at (100,50), 40x20, and a size of 200x100 give x = 120 - 100 = 20 and y =
    // 69 + 1 = 70, just under the anchor.
    int x = anchor.x() + anchor.width() / 2 - size.width() / 2;
    int y = anchor.bottom() + 1;
    // It flips above only when it overflows the bottom and fits above. An anchor at y 850, 20
    // high, on a 900-high screen gives 870 + 100 > 900, so y = 850 - 100 = 750.
    if (y + size.height() > screen.bottom() + 1 && anchor.top() - size.height() >= screen.top())
        y = anchor.top() - size.height();
    // The upper bound never drops below the lower one, so a popover wider or taller than the
    // screen is pinned to its left or top edge.
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return {x, y};
}

void Popover::showRelativeToRect(const QRect& anchor)
{
    // As large as the content's frame, which its opener set: adjustSize() would give a
    // window at least 200 by 100, a grey margin around a smaller list.
    if (m_content)
        resize(m_content->size().expandedTo(minimumSizeHint()));
    else
        adjustSize();
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1440, 900);
    move(placement(anchor, size(), area));
    show();
    raise();
    // The keyboard starts at the first control of the content.
    if (!focusWidget()) {
        for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
            if (w->window() == this && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) &&
                w->isEnabled()) {
                w->setFocus(Qt::PopupFocusReason);
                break;
            }
        }
    }
}

void Popover::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    Q_EMIT closed();
}

Popover* Popover::present(QWidget* content, QWidget* anchor)
{
    auto* popover = new Popover();
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setContentWidget(content);
    content->show();
    const QRect area = anchor ? QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size())
                              : QRect(QCursor::pos(), QSize(1, 1));
    popover->showRelativeToRect(area);
    return popover;
}
