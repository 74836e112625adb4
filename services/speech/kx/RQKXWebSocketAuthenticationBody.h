#pragma once

#include "services/net/JSONRecord.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The content of a KX authentication or stop frame (body.body).
class RQKXWebSocketAuthenticationBody : public JSONRecord
{
public:
    QString salt;
    QString sign;
    QString appKey;
    QString lang;
    QString encoding;
    QString deviceId;
    QString messageId;
    qint64 state = 0;

    void mapFields(JSONFieldMap& map) override;
};
