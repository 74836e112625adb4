#pragma once

#include "services/net/JSONRecord.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The "data" member of every dictation frame: status 0 first, 1 middle, 2 last.
class RQDictationUploadDataParam : public JSONRecord
{
public:
    int status = 0;
    QString format;
    QString encoding;
    QString audio;

    void mapFields(JSONFieldMap& map) override;
};
