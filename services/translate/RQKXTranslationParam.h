#pragma once

#include "services/net/JSONRecord.h"
#include "services/translate/RQKXTranslationBodyParam.h"

#include <QString>

#include <memory>

// A KX text translation request: the signed body and the caller's system fields
// (sysVer "1.0.0", sys "iOS" or "osx", ver "1.0").
class RQKXTranslationParam : public JSONRecord
{
public:
    std::shared_ptr<RQKXTranslationBodyParam> body;
    QString sysVer;
    QString sys;
    QString ver;

    void mapFields(JSONFieldMap& map) override;
};
