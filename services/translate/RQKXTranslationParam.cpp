/*
 * Pairs "body" with the nested body record and the three system fields with their keys.
 */
#include "services/translate/RQKXTranslationParam.h"

#include "services/net/JSONFieldMap.h"

void RQKXTranslationParam::mapFields(JSONFieldMap& map)
{
    map.record("body", body);
    map.text("sysVer", sysVer);
    map.text("sys", sys);
    map.text("ver", ver);
}
