/*
 * Maps a word slot's bg and its list of candidate-word records.
 */
#include "services/speech/iflytek/RQDictationUploadDataResultWSModel.h"

#include "services/net/JSONFieldMap.h"

void RQDictationUploadDataResultWSModel::mapFields(JSONFieldMap& map)
{
    map.int32("bg", bg);
    map.records("cw", cw);
}
