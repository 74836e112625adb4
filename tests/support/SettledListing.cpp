/*
 * Detects when an item view's rows below its root have stopped changing. Every structural model
 * signal bumps one counter, and each settled() call compares that counter and the row texts with
 * what the previous call saw. For a QFileSystemModel, directoryLoaded also records which folders
 * finished loading, and the root's folder must be among them.
 */
#include "support/SettledListing.h"

#include "support/Wait.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileSystemModel>

SettledListing::SettledListing(QAbstractItemView* view) : m_view(view)
{
    // Without a view or a model nothing is connected, and settled() then stays false.
    QAbstractItemModel* model = view ? view->model() : nullptr;
    if (!model)
        return;
    const auto changed = [this] { ++m_changes; };
    connect(model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model, &QAbstractItemModel::rowsMoved, this, changed);
    connect(model, &QAbstractItemModel::layoutChanged, this, changed);
    connect(model, &QAbstractItemModel::modelReset, this, changed);
    if (auto* files = qobject_cast<QFileSystemModel*>(model)) {
        connect(files, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
            // Paths are cleaned here and in folderRead, so that "/tmp/a/" and "/tmp/a" compare
            // equal.
            m_readFolders.insert(QDir::cleanPath(path));
            ++m_changes;
        });
    }
}

bool SettledListing::folderRead() const
{
    // Models other than QFileSystemModel have no folder to wait for.
    auto* files = qobject_cast<QFileSystemModel*>(m_view->model());
    if (!files)
        return true;
    return m_readFolders.contains(QDir::cleanPath(files->filePath(m_view->rootIndex())));
}

bool SettledListing::settled()
{
    if (!m_view || !m_view->model())
        return false;
    const QStringList shown = rows();
    // m_changesSeen starts empty, so the first call is always false. It takes two calls in a row
    // with no signal between them and the same rows to report true.
    const bool same = m_changesSeen == m_changes && shown == m_rowsSeen;
    m_changesSeen = m_changes;
    m_rowsSeen = shown;
    return same && folderRead();
}

bool SettledListing::waitUntilSettled(int timeoutMs)
{
    return waitUntil([this] { return settled(); }, timeoutMs);
}

QStringList SettledListing::rows() const
{
    QStringList out;
    if (!m_view || !m_view->model())
        return out;
    const QAbstractItemModel* model = m_view->model();
    const QModelIndex root = m_view->rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row)
        out << model->index(row, 0, root).data().toString();
    return out;
}

QModelIndex SettledListing::rowShowing(const QString& text) const
{
    if (!m_view || !m_view->model())
        return {};
    const QAbstractItemModel* model = m_view->model();
    const QModelIndex root = m_view->rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row) {
        const QModelIndex index = model->index(row, 0, root);
        if (index.data().toString() == text)
            return index;
    }
    return {};
}

std::optional<QPoint> SettledListing::placeOf(const QModelIndex& index) const
{
    if (!m_view || !index.isValid())
        return std::nullopt;
    // Scrolling moves the view even though the method is const; the rectangle is read after the
    // scroll.
    m_view->scrollTo(index);
    const QRect rect = m_view->visualRect(index);
    if (rect.isEmpty() || !m_view->viewport()->rect().contains(rect.center()))
        return std::nullopt;
    // A row only partly visible, with its middle outside the viewport, gives nothing even after
    // scrolling.
    return m_view->viewport()->mapToGlobal(rect.center());
}
