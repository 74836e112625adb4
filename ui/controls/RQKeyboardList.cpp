/*
 * Adds keyboard handling to an item view through an event filter and a selection-model connection,
 * both held by an object that is a child of the view. The filter sets the starting row on
 * focus-in. When no row is current, it picks the first row for Down or the last for Up. It turns
 * Return, Enter and Space into the choose callback. The connection pushes any current row inside
 * the header back to firstRow. Rows are looked up in column 0 under the view's root index.
 */
#include "ui/controls/RQKeyboardList.h"

#include <QAbstractItemView>
#include <QKeyEvent>

RQKeyboardList::RQKeyboardList(QAbstractItemView* view, Choose choose, int firstRow, Start start)
    : QObject(view), m_view(view), m_choose(std::move(choose)), m_firstRow(firstRow), m_start(start)
{
    view->setFocusPolicy(Qt::TabFocus);
    view->setTabKeyNavigation(false);
    view->installEventFilter(this);
    // Only a selection model present at construction gets the header guard; a model set later is
    // not watched.
    if (QItemSelectionModel* selection = view->selectionModel()) {
        // Never onto a header row.
        connect(selection, &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
            if (current.isValid() && current.row() < m_firstRow)
                setCurrentRow(m_firstRow);
        });
    }
}

RQKeyboardList* RQKeyboardList::attach(QAbstractItemView* view, Choose choose, int firstRow, Start start)
{
    return new RQKeyboardList(view, std::move(choose), firstRow, start);
}

int RQKeyboardList::rowCount() const
{
    return m_view->model() ? m_view->model()->rowCount(m_view->rootIndex()) : 0;
}

int RQKeyboardList::currentRow() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void RQKeyboardList::setCurrentRow(int row)
{
    // Rows out of range are ignored. With firstRow 1 and 5 rows, only rows 1 to 4 can become
    // current. Without a model, rowCount is 0, so nothing happens and model() is never
    // dereferenced.
    if (row < m_firstRow || row >= rowCount())
        return;
    m_view->setCurrentIndex(m_view->model()->index(row, 0, m_view->rootIndex()));
}

void RQKeyboardList::clearCurrentRow()
{
    // Set, not only cleared: the view then does not make its first row current itself
    // when it gets the focus.
    m_view->setCurrentIndex(QModelIndex());
}

bool RQKeyboardList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_view)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        if (m_start == Start::FirstRow && currentRow() < m_firstRow)
            setCurrentRow(m_firstRow);
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Any modifier other than the keypad one passes the key on, so Shift+Down keeps the view's
        // own meaning.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return QObject::eventFilter(watched, event);
        switch (key->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
            // From no current row: Down to the first row, Up to the last.
            if (currentRow() < m_firstRow) {
                // With 5 rows, Up makes row 4 current. On an empty list rowCount() - 1 is -1,
                // which setCurrentRow ignores.
                setCurrentRow(key->key() == Qt::Key_Down ? m_firstRow : rowCount() - 1);
                return true;
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (!key->isAutoRepeat() && currentRow() >= m_firstRow && m_choose) {
                // A copy is called, so the running function survives if the callback reassigns
                // m_choose.
                const Choose choose = m_choose;
                choose(currentRow());
            }
            // These keys are consumed even when nothing is chosen (on auto-repeat or with no
            // current row), so the view never acts on them itself.
            return true;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
