#pragma once

#include "services/net/JSONRecord.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// A candidate word of a dictation reply.
class RQDictationUploadDataResultCWModel : public JSONRecord
{
public:
    QString w;

    void mapFields(JSONFieldMap& map) override;
};
