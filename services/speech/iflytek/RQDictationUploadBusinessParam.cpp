/*
 * Maps the six business settings to JSON; unlike the query records, none is marked optional.
 */
#include "services/speech/iflytek/RQDictationUploadBusinessParam.h"

#include "services/net/JSONFieldMap.h"

void RQDictationUploadBusinessParam::mapFields(JSONFieldMap& map)
{
    map.text("language", language);
    map.text("domain", domain);
    map.text("accent", accent);
    map.int32("ptt", ptt);
    map.text("dwa", dwa);
    map.int32("vad_eos", vad_eos);
}
