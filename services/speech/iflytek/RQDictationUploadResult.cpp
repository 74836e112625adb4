/*
 * Maps a reply's code, session id, message and data record, all required.
 */
#include "services/speech/iflytek/RQDictationUploadResult.h"

#include "services/net/JSONFieldMap.h"

void RQDictationUploadResult::mapFields(JSONFieldMap& map)
{
    map.int32("code", code);
    map.text("sid", sid);
    map.text("message", message);
    map.record("data", data);
}
