#pragma once

#include "services/net/JSONRecord.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The body of a KX authentication reply; content is JSON text.
class RQKXWebSocketAuthenticationBodyResult : public JSONRecord
{
public:
    QString content;

    void mapFields(JSONFieldMap& map) override;
};
