#pragma once

#include "services/net/JSONRecord.h"
#include "services/translate/RQMachineTranslationResultDetailModel.h"

#include <QString>

#include <memory>

// The languages and the translation of an iFlytek machine translation reply.
class RQMachineTranslationDataResultModel : public JSONRecord
{
public:
    QString from;
    QString to;
    std::shared_ptr<RQMachineTranslationResultDetailModel> trans_result;

    void mapFields(JSONFieldMap& map) override;
};
