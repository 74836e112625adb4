#pragma once

#include "settings/actions/RQActionType.h"

#include <QByteArray>
#include <QString>

#include <optional>

// One user-defined action: a named web address, application, or file or folder.
// A null `name`, `url` or `bookmark` is an absent value. `selected` is the mark of
// the actions list and lives in memory only: the store always writes it as 0. `id` is
// the key of the row the action was read from; it is not part of what an action is, so
// equality leaves it out.
class RQActionModel
{
public:
    RQActionModel() = default;
    RQActionModel(const QString& name, qint64 type, const QString& url, const QByteArray& bookmark = {});

    QString name;
    qint64 type = RQActionTypeWebAddress;
    // Web address, application name, or file URL text.
    QString url;
    // The bookmark of a file action (the item's absolute path as UTF-8 bytes).
    QByteArray bookmark;
    bool selected = false;
    // The row's key in the store (its _id); none for an action not read from it.
    std::optional<qint64> id;

    bool operator==(const RQActionModel& other) const;
};
