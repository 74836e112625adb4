/*
 * Holds the three nested parts of an iFlytek machine translation request as shared records. The
 * request client creates common when it is absent and fills its app_id; business and data are sent
 * as the caller set them.
 */
#pragma once

#include "services/net/JSONRecord.h"
#include "services/translate/RQMachineTranslationBusinessModel.h"
#include "services/translate/RQMachineTranslationCommonModel.h"
#include "services/translate/RQMachineTranslationDataModel.h"

#include <QString>

#include <memory>

// An iFlytek machine translation request; every member required.
class RQMachineTranslationParam : public JSONRecord
{
public:
    std::shared_ptr<RQMachineTranslationCommonModel> common;
    std::shared_ptr<RQMachineTranslationBusinessModel> business;
    std::shared_ptr<RQMachineTranslationDataModel> data;

    void mapFields(JSONFieldMap& map) override;
};
