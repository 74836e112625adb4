/*
 * Pairs the reply's nested body, its numeric code and its message.
 */
#include "services/translate/RQKXTranslationResult.h"

#include "services/net/JSONFieldMap.h"

void RQKXTranslationResult::mapFields(JSONFieldMap& map)
{
    map.record("body", body);
    map.integer("code", code);
    map.text("msg", msg);
}
