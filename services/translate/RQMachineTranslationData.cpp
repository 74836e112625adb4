/*
 * Pairs the reply's "result" key with its nested result record.
 */
#include "services/translate/RQMachineTranslationData.h"

#include "services/net/JSONFieldMap.h"

void RQMachineTranslationData::mapFields(JSONFieldMap& map)
{
    map.record("result", result);
}
