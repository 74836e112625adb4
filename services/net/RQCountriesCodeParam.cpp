/*
 * Maps sysVer, sys and ver to same-named JSON keys.
 */
#include "services/net/RQCountriesCodeParam.h"

#include "services/net/JSONFieldMap.h"

void RQCountriesCodeParam::mapFields(JSONFieldMap& map)
{
    map.text("sysVer", sysVer);
    map.text("sys", sys);
    map.text("ver", ver);
}
