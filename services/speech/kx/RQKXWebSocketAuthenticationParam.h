#pragma once

#include "services/net/JSONRecord.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationBodyParam.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// A KX authentication frame (cmd 27), also the stop frame with state 1.
class RQKXWebSocketAuthenticationParam : public JSONRecord
{
public:
    std::shared_ptr<RQKXWebSocketAuthenticationBodyParam> body;
    qint64 cmd = 0;
    qint64 flags = 0;
    qint64 lrc = 0;
    qint64 sessionId = 0;

    void mapFields(JSONFieldMap& map) override;
};
