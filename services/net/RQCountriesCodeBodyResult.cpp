/*
 * Binds countryCode, lat and lon to their same-named JSON keys.
 */
#include "services/net/RQCountriesCodeBodyResult.h"

#include "services/net/JSONFieldMap.h"

void RQCountriesCodeBodyResult::mapFields(JSONFieldMap& map)
{
    map.text("countryCode", countryCode);
    map.real("lat", lat);
    map.real("lon", lon);
}
