/*
 * Maps a frame's status, format, encoding and base64 audio text, all required.
 */
#include "services/speech/iflytek/RQDictationUploadDataParam.h"

#include "services/net/JSONFieldMap.h"

void RQDictationUploadDataParam::mapFields(JSONFieldMap& map)
{
    map.int32("status", status);
    map.text("format", format);
    map.text("encoding", encoding);
    map.text("audio", audio);
}
