/*
 * Maps a recognition reply's inner content; transcript, confidence, isFinal and msg are marked
 * Optional, and the rest, code and completed included, are not. confidence and isFinal are read as
 * text.
 */
#include "services/speech/kx/RQKXWebSocketSendDataBodyContentResult.h"

#include "services/net/JSONFieldMap.h"

void RQKXWebSocketSendDataBodyContentResult::mapFields(JSONFieldMap& map)
{
    map.integer("code", code);
    map.text("messageId", messageId);
    map.text("transcript", transcript, JSONFieldMap::Optional);
    map.text("confidence", confidence, JSONFieldMap::Optional);
    map.text("isFinal", isFinal, JSONFieldMap::Optional);
    map.text("lang", lang);
    map.integer("completed", completed);
    map.text("msg", msg, JSONFieldMap::Optional);
}
