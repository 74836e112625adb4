/*
 * Pairs the three nested parts with the keys "common", "business" and "data".
 */
#include "services/translate/RQMachineTranslationParam.h"

#include "services/net/JSONFieldMap.h"

void RQMachineTranslationParam::mapFields(JSONFieldMap& map)
{
    map.record("common", common);
    map.record("business", business);
    map.record("data", data);
}
