/*
 * Maps the signed query members. All four are optional; signedUrl() fills host, date and
 * authorization.
 */
#include "services/speech/iflytek/RQDictationWebSocketParam.h"

#include "services/net/JSONFieldMap.h"

void RQDictationWebSocketParam::mapFields(JSONFieldMap& map)
{
    map.value("param", param, JSONFieldMap::Optional);
    map.text("host", host, JSONFieldMap::Optional);
    map.text("date", date, JSONFieldMap::Optional);
    map.text("authorization", authorization, JSONFieldMap::Optional);
}
