#pragma once

#include "services/net/JSONRecord.h"

#include <QString>

// The lookup result of the IP-country lookup; every member required.
class RQCountriesCodeBodyResult : public JSONRecord
{
public:
    QString countryCode;
    float lat = 0;
    float lon = 0;

    void mapFields(JSONFieldMap& map) override;
};
