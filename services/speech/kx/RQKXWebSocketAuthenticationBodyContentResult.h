#pragma once

#include "services/net/JSONRecord.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The decoded content of a KX authentication reply; code 8000 = accepted.
class RQKXWebSocketAuthenticationBodyContentResult : public JSONRecord
{
public:
    qint64 code = 0;
    QString messageId;

    void mapFields(JSONFieldMap& map) override;
};
