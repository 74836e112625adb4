/*
 * Binds each request parameter to the JSON key of the same name, all as text and none marked
 * JSONFieldMap::Optional; the request fills scene, auth_id, data_type and, for audio, aue and
 * sample_rate.
 */
#include "services/assistant/RQAIUIParam.h"

#include "services/net/JSONFieldMap.h"

void RQAIUIParam::mapFields(JSONFieldMap& map)
{
    map.text("scene", scene);
    map.text("auth_id", auth_id);
    map.text("data_type", data_type);
    map.text("sample_rate", sample_rate);
    map.text("aue", aue);
    map.text("speex_size", speex_size);
    map.text("lat", lat);
    map.text("lng", lng);
    map.text("pers_param", pers_param);
    map.text("result_level", result_level);
    map.text("interact_mode", interact_mode);
    map.text("topn", topn);
    map.text("client_ip", client_ip);
    map.text("clean_dialog_history", clean_dialog_history);
}
