/*
 * Maps a reply's status and its nested result record, both required.
 */
#include "services/speech/iflytek/RQDictationUploadDataResult.h"

#include "services/net/JSONFieldMap.h"

void RQDictationUploadDataResult::mapFields(JSONFieldMap& map)
{
    map.int32("status", status);
    map.record("result", result);
}
