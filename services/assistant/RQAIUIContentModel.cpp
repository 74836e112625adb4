/*
 * Binds each member of the content record to the JSON key of the same name: ret as a number, the
 * rest as text, and sid alone without JSONFieldMap::Optional.
 */
#include "services/assistant/RQAIUIContentModel.h"

#include "services/net/JSONFieldMap.h"

void RQAIUIContentModel::mapFields(JSONFieldMap& map)
{
    map.text("from", from, JSONFieldMap::Optional);
    map.text("to", to, JSONFieldMap::Optional);
    map.text("result", result, JSONFieldMap::Optional);
    map.text("src", src, JSONFieldMap::Optional);
    map.text("dst", dst, JSONFieldMap::Optional);
    map.text("sid", sid);
    map.number("ret", ret, JSONFieldMap::Optional);
}
