#pragma once

#include "services/net/JSONRecord.h"
#include "services/translate/RQMachineTranslationDataResultModel.h"

#include <QString>

#include <memory>

// The result part of an iFlytek machine translation reply.
class RQMachineTranslationData : public JSONRecord
{
public:
    std::shared_ptr<RQMachineTranslationDataResultModel> result;

    void mapFields(JSONFieldMap& map) override;
};
