/*
 * Maps the nested body record and four integer header fields; signAuthentication overwrites all
 * four.
 */
#include "services/speech/kx/RQKXWebSocketAuthenticationParam.h"

#include "services/net/JSONFieldMap.h"

void RQKXWebSocketAuthenticationParam::mapFields(JSONFieldMap& map)
{
    map.record("body", body);
    map.integer("cmd", cmd);
    map.integer("flags", flags);
    map.integer("lrc", lrc);
    map.integer("sessionId", sessionId);
}
