/*
 * Maps the answer's text member to its optional "text" key.
 */
#include "services/assistant/RQAIUIIntentAnswerModel.h"

#include "services/net/JSONFieldMap.h"

void RQAIUIIntentAnswerModel::mapFields(JSONFieldMap& map)
{
    map.text("text", text, JSONFieldMap::Optional);
}
