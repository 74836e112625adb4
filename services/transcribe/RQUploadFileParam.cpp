/*
 * Pairs each of the six upload fields with a JSON key equal to its member name.
 */
#include "services/transcribe/RQUploadFileParam.h"

#include "services/net/JSONFieldMap.h"

void RQUploadFileParam::mapFields(JSONFieldMap& map)
{
    map.text("app_id", app_id);
    map.text("signa", signa);
    map.text("ts", ts);
    map.text("task_id", task_id);
    map.text("slice_id", slice_id);
    map.text("content", content);
}
