/*
 * Binds each of the four progress query texts to the JSON key of the same name.
 */
#include "services/transcribe/RQGetProgressParam.h"

#include "services/net/JSONFieldMap.h"

void RQGetProgressParam::mapFields(JSONFieldMap& map)
{
    map.text("app_id", app_id);
    map.text("signa", signa);
    map.text("ts", ts);
    map.text("task_id", task_id);
}
