/*
 * Answers true for every field name, so no member can fail a record.
 */
#include "services/net/RQJSONModel.h"

bool RQJSONModel::propertyIsOptional(const QString&)
{
    return true;
}

bool RQJSONModel::fieldIsOptional(const QString& name) const
{
    return propertyIsOptional(name);
}
