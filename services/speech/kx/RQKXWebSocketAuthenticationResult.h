/*
 * Decoded form of a reply whose cmd is 27; onTextMessage reads only body->content, a JSON string
 * it decodes again into code and messageId.
 */
#pragma once

#include "services/net/JSONRecord.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationBodyResult.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// A KX authentication reply (cmd 27).
class RQKXWebSocketAuthenticationResult : public JSONRecord
{
public:
    std::shared_ptr<RQKXWebSocketAuthenticationBodyResult> body;
    qint64 cmd = 0;
    qint64 flags = 0;
    qint64 sessionId = 0;

    void mapFields(JSONFieldMap& map) override;
};
