#pragma once

#include <QModelIndex>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class QAbstractItemView;

// Watches the rows a list or table shows below its root, for a test that clicks a row
// through the X server: a row's place read while rows still come in or are sorted is
// the place of another row by the time the click arrives. The listing has settled when
// it has stopped changing: for a file system model (a file dialog's list), its folder
// has been read to the end; and no row was added, removed, moved or sorted, nor the
// model reset, between two looks at it with the event loop run in between.
//
// Made before the rows it waits for come in (before the folder is opened); asked with
// `settled()` from a polling timer, or waited for with `waitUntilSettled()`.
class SettledListing : public QObject
{
public:
    explicit SettledListing(QAbstractItemView* view);

    // True once the listing has stayed the same since the look before this one (and
    // the folder has been read); each call is one look.
    bool settled();
    // Runs the event loop until the listing has settled; false after `timeoutMs`.
    bool waitUntilSettled(int timeoutMs);

    // The texts of the rows below the view's root, in the order the view shows them.
    QStringList rows() const;
    // The first row below the root that shows `text`; invalid when none does.
    QModelIndex rowShowing(const QString& text) const;
    // The middle of the row in root coordinates, the row scrolled into view first;
    // nothing while its middle is not inside the view.
    std::optional<QPoint> placeOf(const QModelIndex& index) const;

private:
    bool folderRead() const;

    QPointer<QAbstractItemView> m_view;
    QSet<QString> m_readFolders;
    int m_changes = 0;
    std::optional<int> m_changesSeen;
    QStringList m_rowsSeen;
};
