#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <optional>

class QWidget;

// The open panel: the user chooses one existing file or folder, run modally over
// `parent`'s window.
class OpenPanel : public QObject
{
    Q_OBJECT
public:
    // Where the panel opens and what it lists.
    struct Start
    {
        // The folder shown first; the home folder when empty or missing.
        QString folder;
        // The name filters the user picks from, as "Label (*.ext)", the first one
        // applied; every item is listed when there are none. Folders always show.
        QStringList nameFilters;
        // Folders added to the places of the panel's sidebar, after its own.
        QList<QUrl> sidebar;
        bool operator==(const Start&) const = default;
    };

    using QObject::QObject;
    ~OpenPanel() override = default;

    // The file URL of the chosen item; nothing when the user cancels.
    virtual std::optional<QUrl> chooseFileOrFolder(QWidget* parent, const Start& start) = 0;
};
