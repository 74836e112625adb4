/*
 * Builds user actions and compares two of them field by field, the row key left out.
 */
#include "settings/actions/RQActionModel.h"

RQActionModel::RQActionModel(const QString& name, qint64 type, const QString& url, const QByteArray& bookmark)
    : name(name), type(type), url(url), bookmark(bookmark)
{
}

bool RQActionModel::operator==(const RQActionModel& other) const
{
    // QString and QByteArray count a null value equal to an empty one, so null-ness is compared
    // too: an absent name differs from an empty one.
    return name.isNull() == other.name.isNull() && name == other.name && type == other.type &&
           url.isNull() == other.url.isNull() && url == other.url &&
           bookmark.isNull() == other.bookmark.isNull() && bookmark == other.bookmark &&
           selected == other.selected;
}
