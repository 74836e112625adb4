/*
 * Attaches keyboard behaviour to a root widget. There is one object per root: of() finds it again
 * as a direct child, and attach reuses it with new options. It follows the application's focus
 * changes and moves a focus ring onto the focused widget inside the root. For a focused item view,
 * the ring goes onto the current row's index widget. It also filters the root's own events to
 * handle Return, Enter and Escape, and to activate windows on show and hide. The ring is made when
 * first needed and moves into each widget it marks.
 */
#include "ui/controls/RQKeyboardWindow.h"

#include "ui/controls/RQFocusRing.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>

RQKeyboardWindow::RQKeyboardWindow(QWidget* root, Options options)
    : QObject(root), m_root(root), m_options(std::move(options))
{
    setObjectName(QStringLiteral("keyboardWindow"));
    root->installEventFilter(this);
    // Every focus change in the application reaches this object; focusChanged ignores widgets
    // outside the root.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });
}

RQKeyboardWindow* RQKeyboardWindow::attach(QWidget* root, Options options)
{
    // A second attach on the same root only replaces the options. The ring and the window link
    // stay, and no second filter is installed.
    if (RQKeyboardWindow* existing = of(root)) {
        existing->m_options = std::move(options);
        return existing;
    }
    return new RQKeyboardWindow(root, std::move(options));
}

RQKeyboardWindow* RQKeyboardWindow::of(const QWidget* root)
{
    return root ? root->findChild<RQKeyboardWindow*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

RQFocusRing* RQKeyboardWindow::ring() const
{
    return m_ring.data();
}

QWidget* RQKeyboardWindow::markedWidget() const
{
    // A hidden ring counts as marking nothing, as after markWidget(nullptr).
    return m_ring && m_ring->isVisible() ? m_ring->markedWidget() : nullptr;
}

void RQKeyboardWindow::focusChanged(QWidget* now)
{
    if (m_view) {
        // The previous view's link is dropped on every focus change, so only the focused view
        // moves the ring.
        disconnect(m_currentChanged);
        m_view = nullptr;
    }
    if (now && (now == m_root || m_root->isAncestorOf(now))) {
        if (auto* view = qobject_cast<QAbstractItemView*>(now); view && view->selectionModel()) {
            // In a list the ring marks the current row, and moves with it.
            m_view = view;
            m_currentChanged = connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                                       [this] { markFocus(); });
        }
        markFocus();
    } else if (m_ring) {
        m_ring->markWidget(nullptr);
    }
}

void RQKeyboardWindow::markFocus()
{
    QWidget* target = QApplication::focusWidget();
    // If the focus is outside the root or on a hidden widget, the ring is left as it is.
    if (!target || !target->isVisible() || !(target == m_root || m_root->isAncestorOf(target)))
        return;
    if (m_view && target == m_view) {
        // The ring marks the row only when the view has an index widget at its current index;
        // otherwise it marks the view.
        if (QWidget* row = m_view->indexWidget(m_view->currentIndex()))
            target = row;
    }
    if (target == m_root) {
        if (m_ring)
            m_ring->markWidget(nullptr);
        return;
    }
    if (!m_ring) {
        // The ring lives inside the widget it marks, so it goes with a widget deleted
        // while marked; a new one is made for the next.
        m_ring = new RQFocusRing();
        m_ring->setObjectName(QStringLiteral("focusRing"));
    }
    m_ring->markWidget(target);
}

bool RQKeyboardWindow::handleKey(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Modified and auto-repeated keys go to other handlers, so holding Return presses a button
    // only once.
    if (modifiers != Qt::NoModifier || event->isAutoRepeat())
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Reaches the window when the focused control did not take it.
        QWidget* focus = QApplication::focusWidget();
        auto* button = qobject_cast<QAbstractButton*>(focus);
        // A focused button inside the root consumes Return even when disabled, so the key never
        // falls through to the default button.
        if (button && m_root->isAncestorOf(button)) {
            if (button->isEnabled())
                button->click();
            return true;
        }
        QAbstractButton* fallback = m_options.defaultButton;
        // If the default button is hidden or disabled, the key is not consumed.
        if (fallback && fallback->isVisible() && fallback->isEnabled()) {
            fallback->click();
            return true;
        }
        return false;
    }
    case Qt::Key_Escape:
        if (m_options.cancel) {
            // A copy is called, so a cancel action that attaches again with new options does not
            // destroy the running function.
            const std::function<void()> cancel = m_options.cancel;
            cancel();
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool RQKeyboardWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_root)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (handleKey(static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        break;
    case QEvent::Show:
        if (m_options.takesFocus && m_root->isWindow()) {
            // The window that was active becomes the one to return to. If it is an already hidden
            // window of this kind, its own link is followed until a visible window, this root, or
            // null. For example: main opens A, A opens B, and A closes as B shows; B then returns
            // to main.
            QWidget* before = QApplication::activeWindow();
            // A window of this kind that has just gone gives on the window it came from.
            while (before && before != m_root && !before->isVisible()) {
                RQKeyboardWindow* keys = of(before);
                before = keys ? keys->m_previousWindow.data() : nullptr;
            }
            // A root that was already active keeps its earlier link.
            if (before != m_root)
                m_previousWindow = before;
            // The default button gets the focus only when nothing in the window has it yet.
            if (QAbstractButton* button = m_options.defaultButton; button && !m_root->focusWidget())
                button->setFocus(Qt::ActiveWindowFocusReason);
            m_root->activateWindow();
        }
        break;
    case QEvent::Hide:
        if (m_options.takesFocus && m_root->isWindow() && m_previousWindow && m_previousWindow->isVisible()) {
            QWidget* active = QApplication::activeWindow();
            // The focus goes back only if no other window became active meanwhile.
            if (!active || active == m_root)
                m_previousWindow->activateWindow();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
