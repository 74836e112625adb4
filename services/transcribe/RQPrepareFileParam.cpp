/*
 * Binds each file preparation field to the JSON key of the same name. Every field, file_len
 * included, is mapped as text except slice_num, which is mapped as a 32-bit integer, so callers
 * must format numbers such as the file length themselves.
 */
#include "services/transcribe/RQPrepareFileParam.h"

#include "services/net/JSONFieldMap.h"

void RQPrepareFileParam::mapFields(JSONFieldMap& map)
{
    map.text("app_id", app_id);
    map.text("signa", signa);
    map.text("ts", ts);
    map.text("file_len", file_len);
    map.text("file_name", file_name);
    map.int32("slice_num", slice_num);
    map.text("lfasr_type", lfasr_type);
    map.text("has_participle", has_participle);
    map.text("has_seperate", has_seperate);
    map.text("max_alternatives", max_alternatives);
    map.text("speaker_number", speaker_number);
    map.text("has_sensitive", has_sensitive);
    map.text("sensitive_type", sensitive_type);
    map.text("keywords", keywords);
    map.text("language", language);
}
