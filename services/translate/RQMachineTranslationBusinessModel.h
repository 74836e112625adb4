#pragma once

#include "services/net/JSONRecord.h"

#include <QString>

// The languages of an iFlytek machine translation request: the service's codes of the
// source and target language.
class RQMachineTranslationBusinessModel : public JSONRecord
{
public:
    QString from;
    QString to;

    void mapFields(JSONFieldMap& map) override;
};
