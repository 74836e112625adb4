/*
 * Binds the fields every reply item shares; sub, auth_id and result_id are mapped without
 * JSONFieldMap::Optional, while text and content stay raw values.
 */
#include "services/assistant/RQAIUIReplyItemModel.h"

#include "services/net/JSONFieldMap.h"

void RQAIUIReplyItemModel::mapFields(JSONFieldMap& map)
{
    map.text("sub", sub);
    map.value("text", text, JSONFieldMap::Optional);
    map.record("intent", intent, JSONFieldMap::Optional);
    map.value("content", content, JSONFieldMap::Optional);
    map.text("auth_id", auth_id);
    map.text("result_id", result_id);
}
