/*
 * Binds the text record's keys of the same names: sc, ed, bg and sn as numbers, cw and ws as
 * lists, w as text, and ls as a flag, the only key without JSONFieldMap::Optional.
 */
#include "services/assistant/RQAIUITextModel.h"

#include "services/net/JSONFieldMap.h"

void RQAIUITextModel::mapFields(JSONFieldMap& map)
{
    map.number("sc", sc, JSONFieldMap::Optional);
    map.text("w", w, JSONFieldMap::Optional);
    map.list("cw", cw, JSONFieldMap::Optional);
    map.list("ws", ws, JSONFieldMap::Optional);
    map.number("ed", ed, JSONFieldMap::Optional);
    map.number("bg", bg, JSONFieldMap::Optional);
    map.number("sn", sn, JSONFieldMap::Optional);
    map.flag("ls", ls);
}
