#pragma once

#include "services/net/JSONRecord.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The decoded content of a KX recognition reply; completed 1 on the last.
class RQKXWebSocketSendDataBodyContentResult : public JSONRecord
{
public:
    qint64 code = 0;
    QString messageId;
    QString transcript;
    QString confidence;
    QString isFinal;
    QString lang;
    qint64 completed = 0;
    QString msg;

    void mapFields(JSONFieldMap& map) override;
};
