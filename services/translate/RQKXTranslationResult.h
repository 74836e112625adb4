#pragma once

#include "services/net/JSONRecord.h"
#include "services/translate/RQKXTranslationBodyResult.h"

#include <QString>

#include <memory>

// Reply record of the KX text translation service; every member required. code 8000
// means the translation succeeded.
class RQKXTranslationResult : public JSONRecord
{
public:
    std::shared_ptr<RQKXTranslationBodyResult> body;
    qint64 code = 0;
    QString msg;

    void mapFields(JSONFieldMap& map) override;
};
