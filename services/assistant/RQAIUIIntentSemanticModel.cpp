/*
 * Maps the optional "slots" key to a list of slot records.
 */
#include "services/assistant/RQAIUIIntentSemanticModel.h"

#include "services/net/JSONFieldMap.h"

void RQAIUIIntentSemanticModel::mapFields(JSONFieldMap& map)
{
    map.records("slots", slots, JSONFieldMap::Optional);
}
