/*
 * Declares the incoming KX reply record: a shared body whose content is text, plus integer
 * command, flags, session and body length fields that are each zero by default.
 */
#pragma once

#include "services/net/JSONRecord.h"
#include "services/speech/kx/RQKXWebSocketSendDataBodyResult.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// A KX recognition reply (any cmd but 27).
class RQKXWebSocketSendDataResult : public JSONRecord
{
public:
    std::shared_ptr<RQKXWebSocketSendDataBodyResult> body;
    qint64 cmd = 0;
    qint64 flags = 0;
    qint64 sessionId = 0;
    qint64 bodyLength = 0;

    void mapFields(JSONFieldMap& map) override;
};
