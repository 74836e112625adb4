#pragma once

#include "services/net/JSONRecord.h"

// Record base in which every field is optional: a missing, null or unconvertible member
// never fails the record. It has no fields of its own.
class RQJSONModel : public JSONRecord
{
public:
    // YES for every field name.
    static bool propertyIsOptional(const QString& name);

    bool fieldIsOptional(const QString& name) const override;
};
