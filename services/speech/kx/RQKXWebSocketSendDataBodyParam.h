#pragma once

#include "services/net/JSONRecord.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The body of a KX audio frame: the chunk in standard Base64.
class RQKXWebSocketSendDataBodyParam : public JSONRecord
{
public:
    QString audiobuffer;

    void mapFields(JSONFieldMap& map) override;
};
