#pragma once

#include "services/net/JSONRecord.h"

#include <QString>

// One entry of a language-list file.
class RQKXLanguageItemModel : public JSONRecord
{
public:
    QString id;
    QString name;
    QString subname;

    void mapFields(JSONFieldMap& map) override;
};
