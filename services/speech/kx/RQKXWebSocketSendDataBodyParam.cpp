/*
 * Binds the audio frame body's single chunk to the JSON key "audiobuffer".
 */
#include "services/speech/kx/RQKXWebSocketSendDataBodyParam.h"

#include "services/net/JSONFieldMap.h"

void RQKXWebSocketSendDataBodyParam::mapFields(JSONFieldMap& map)
{
    map.text("audiobuffer", audiobuffer);
}
