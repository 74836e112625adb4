/*
 * Maps content, JSON text still to be decoded, to member "content".
 */
#include "services/speech/kx/RQKXWebSocketAuthenticationBodyResult.h"

#include "services/net/JSONFieldMap.h"

void RQKXWebSocketAuthenticationBodyResult::mapFields(JSONFieldMap& map)
{
    map.text("content", content);
}
