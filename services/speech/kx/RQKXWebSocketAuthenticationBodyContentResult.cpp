/*
 * Binds the authentication reply's code, checked against 8000, and messageId.
 */
#include "services/speech/kx/RQKXWebSocketAuthenticationBodyContentResult.h"

#include "services/net/JSONFieldMap.h"

void RQKXWebSocketAuthenticationBodyContentResult::mapFields(JSONFieldMap& map)
{
    map.integer("code", code);
    map.text("messageId", messageId);
}
