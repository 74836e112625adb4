/*
 * Maps a KX reply's nested body record and its four integer header fields to the JSON keys of the
 * same names.
 */
#include "services/speech/kx/RQKXWebSocketSendDataResult.h"

#include "services/net/JSONFieldMap.h"

void RQKXWebSocketSendDataResult::mapFields(JSONFieldMap& map)
{
    map.record("body", body);
    map.integer("cmd", cmd);
    map.integer("flags", flags);
    map.integer("sessionId", sessionId);
    map.integer("bodyLength", bodyLength);
}
