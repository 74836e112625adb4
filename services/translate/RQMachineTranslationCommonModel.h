#pragma once

#include "services/net/JSONRecord.h"

#include <QString>

// The credentials part of an iFlytek machine translation request; the client sets app_id.
class RQMachineTranslationCommonModel : public JSONRecord
{
public:
    QString app_id;

    void mapFields(JSONFieldMap& map) override;
};
