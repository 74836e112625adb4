/*
 * Pairs the reply's code as a 32-bit integer, its message, the nested data and sid.
 */
#include "services/translate/RQMachineTranslationResult.h"

#include "services/net/JSONFieldMap.h"

void RQMachineTranslationResult::mapFields(JSONFieldMap& map)
{
    map.int32("code", code);
    map.text("message", message);
    map.record("data", data);
    map.text("sid", sid);
}
