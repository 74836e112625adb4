/*
 * Pairs each body member with the key of the same name; sourceTid and targetTid go as integers and
 * the rest as text.
 */
#include "services/translate/RQKXTranslationBodyParam.h"

#include "services/net/JSONFieldMap.h"

void RQKXTranslationBodyParam::mapFields(JSONFieldMap& map)
{
    map.text("salt", salt);
    map.text("sign", sign);
    map.text("appKey", appKey);
    map.text("content", content);
    map.text("glossary", glossary);
    map.integer("sourceTid", sourceTid);
    map.integer("targetTid", targetTid);
}
