/*
 * Maps a slot's value and name to their optional text keys of the same names.
 */
#include "services/assistant/RQAIUIIntentSemanticSlotsModel.h"

#include "services/net/JSONFieldMap.h"

void RQAIUIIntentSemanticSlotsModel::mapFields(JSONFieldMap& map)
{
    map.text("value", value, JSONFieldMap::Optional);
    map.text("name", name, JSONFieldMap::Optional);
}
