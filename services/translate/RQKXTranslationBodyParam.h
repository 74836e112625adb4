#pragma once

#include "services/net/JSONRecord.h"

#include <QString>

// The signed body of a KX text translation request. The executor fills salt, sign and
// appKey; glossary is never filled, so never sent.
class RQKXTranslationBodyParam : public JSONRecord
{
public:
    QString salt;
    QString sign;
    QString appKey;
    QString content;
    QString glossary;
    qint64 sourceTid = 0;
    qint64 targetTid = 0;

    void mapFields(JSONFieldMap& map) override;
};
