#pragma once

#include "services/net/JSONRecord.h"
#include "services/net/RQCountriesCodeBodyResult.h"

#include <QString>

#include <memory>

// Reply record of the IP-country lookup; every member required.
class RQCountriesCodeResult : public JSONRecord
{
public:
    std::shared_ptr<RQCountriesCodeBodyResult> body;
    qint64 code = 0;
    QString msg;

    void mapFields(JSONFieldMap& map) override;
};
