#pragma once

#include "services/net/JSONRecord.h"

#include <QString>

// Request record of the IP-country lookup.
class RQCountriesCodeParam : public JSONRecord
{
public:
    QString sysVer;
    QString sys;
    QString ver;

    void mapFields(JSONFieldMap& map) override;
};
