/*
 * Declares the outgoing KX audio frame record: a shared body that holds the audio chunk, plus
 * integer header fields that are each zero until set.
 */
#pragma once

#include "services/net/JSONRecord.h"
#include "services/speech/kx/RQKXWebSocketSendDataBodyParam.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// A KX audio frame (cmd 26).
class RQKXWebSocketSendDataParam : public JSONRecord
{
public:
    // A shared pointer that is null until a body is assigned.
    std::shared_ptr<RQKXWebSocketSendDataBodyParam> body;
    qint64 cmd = 0;
    qint64 flags = 0;
    qint64 lrc = 0;
    qint64 sessionId = 0;

    void mapFields(JSONFieldMap& map) override;
};
