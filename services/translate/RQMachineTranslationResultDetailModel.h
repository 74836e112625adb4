#pragma once

#include "services/net/JSONRecord.h"

#include <QString>

// The source text and its translation in an iFlytek machine translation reply.
class RQMachineTranslationResultDetailModel : public JSONRecord
{
public:
    QString src;
    QString dst;

    void mapFields(JSONFieldMap& map) override;
};
