/*
 * Adds one level of nesting, so the frame's JSON holds the signed fields at body.body;
 * signAuthentication creates this record when it is missing.
 */
#pragma once

#include "services/net/JSONRecord.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationBody.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The body of a KX authentication frame.
class RQKXWebSocketAuthenticationBodyParam : public JSONRecord
{
public:
    std::shared_ptr<RQKXWebSocketAuthenticationBody> body;

    void mapFields(JSONFieldMap& map) override;
};
