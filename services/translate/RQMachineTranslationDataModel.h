#pragma once

#include "services/net/JSONRecord.h"

#include <QString>

// The text of an iFlytek machine translation request: standard Base64 of its UTF-8 bytes.
class RQMachineTranslationDataModel : public JSONRecord
{
public:
    QString text;

    void mapFields(JSONFieldMap& map) override;
};
