/*
 * Binds each field of the authentication or stop frame body to its JSON member name: state as an
 * integer, the rest as text.
 */
#include "services/speech/kx/RQKXWebSocketAuthenticationBody.h"

#include "services/net/JSONFieldMap.h"

void RQKXWebSocketAuthenticationBody::mapFields(JSONFieldMap& map)
{
    map.text("salt", salt);
    map.text("sign", sign);
    map.text("appKey", appKey);
    map.text("lang", lang);
    map.text("encoding", encoding);
    map.text("deviceId", deviceId);
    map.text("messageId", messageId);
    map.integer("state", state);
}
