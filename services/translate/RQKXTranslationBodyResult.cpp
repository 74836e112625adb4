/*
 * Pairs the reply body's one "translatedText" key with its member.
 */
#include "services/translate/RQKXTranslationBodyResult.h"

#include "services/net/JSONFieldMap.h"

void RQKXTranslationBodyResult::mapFields(JSONFieldMap& map)
{
    map.text("translatedText", translatedText);
}
