#pragma once

#include "services/net/JSONRecord.h"
#include "services/translate/RQMachineTranslationData.h"

#include <QString>

#include <memory>

// Reply record of iFlytek machine translation; every member required (a reply without
// "sid" does not decode). code 0 means success.
class RQMachineTranslationResult : public JSONRecord
{
public:
    int code = 0;
    QString message;
    std::shared_ptr<RQMachineTranslationData> data;
    QString sid;

    void mapFields(JSONFieldMap& map) override;
};
