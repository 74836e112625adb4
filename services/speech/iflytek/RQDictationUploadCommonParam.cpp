/*
 * Maps the application id and user id of the first frame; neither is marked optional.
 */
#include "services/speech/iflytek/RQDictationUploadCommonParam.h"

#include "services/net/JSONFieldMap.h"

void RQDictationUploadCommonParam::mapFields(JSONFieldMap& map)
{
    map.text("app_id", app_id);
    map.text("uid", uid);
}
