#pragma once

#include "services/net/JSONRecord.h"

#include <QString>

// The translation of a KX text translation reply.
class RQKXTranslationBodyResult : public JSONRecord
{
public:
    QString translatedText;

    void mapFields(JSONFieldMap& map) override;
};
