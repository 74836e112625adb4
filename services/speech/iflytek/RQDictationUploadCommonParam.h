#pragma once

#include "services/net/JSONRecord.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The "common" member of the first dictation frame.
class RQDictationUploadCommonParam : public JSONRecord
{
public:
    QString app_id;
    QString uid;

    void mapFields(JSONFieldMap& map) override;
};
