/*
 * Maps the common, business and data records of one outgoing frame under their JSON names.
 */
#include "services/speech/iflytek/RQDictationUploadParam.h"

#include "services/net/JSONFieldMap.h"

void RQDictationUploadParam::mapFields(JSONFieldMap& map)
{
    map.record("common", common);
    map.record("business", business);
    map.record("data", data);
}
