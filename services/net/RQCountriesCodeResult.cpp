/*
 * Binds body as a nested record, plus code and msg, to same-named JSON keys.
 */
#include "services/net/RQCountriesCodeResult.h"

#include "services/net/JSONFieldMap.h"

void RQCountriesCodeResult::mapFields(JSONFieldMap& map)
{
    map.record("body", body);
    map.integer("code", code);
    map.text("msg", msg);
}
