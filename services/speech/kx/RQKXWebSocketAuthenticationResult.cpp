/*
 * Maps a cmd 27 reply: nested body plus cmd, flags and sessionId, with no lrc.
 */
#include "services/speech/kx/RQKXWebSocketAuthenticationResult.h"

#include "services/net/JSONFieldMap.h"

void RQKXWebSocketAuthenticationResult::mapFields(JSONFieldMap& map)
{
    map.record("body", body);
    map.integer("cmd", cmd);
    map.integer("flags", flags);
    map.integer("sessionId", sessionId);
}
