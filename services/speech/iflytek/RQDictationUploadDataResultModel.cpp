/*
 * Maps a recognised piece of a reply. Only pgs and rg are marked optional; ls is read as a flag
 * and ws as a list of word-slot records.
 */
#include "services/speech/iflytek/RQDictationUploadDataResultModel.h"

#include "services/net/JSONFieldMap.h"

void RQDictationUploadDataResultModel::mapFields(JSONFieldMap& map)
{
    map.int32("sn", sn);
    map.flag("ls", ls);
    map.int32("bg", bg);
    map.int32("ed", ed);
    map.text("pgs", pgs, JSONFieldMap::Optional);
    map.list("rg", rg, JSONFieldMap::Optional);
    map.records("ws", ws);
}
