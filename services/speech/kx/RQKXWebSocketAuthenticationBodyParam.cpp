/*
 * Nests the signed authentication body under the member "body".
 */
#include "services/speech/kx/RQKXWebSocketAuthenticationBodyParam.h"

#include "services/net/JSONFieldMap.h"

void RQKXWebSocketAuthenticationBodyParam::mapFields(JSONFieldMap& map)
{
    map.record("body", body);
}
