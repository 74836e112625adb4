/*
 * Binds a reply body's content, mapped as text, to the JSON key "content".
 */
#include "services/speech/kx/RQKXWebSocketSendDataBodyResult.h"

#include "services/net/JSONFieldMap.h"

void RQKXWebSocketSendDataBodyResult::mapFields(JSONFieldMap& map)
{
    map.text("content", content);
}
