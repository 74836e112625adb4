/*
 * Maps one language entry's JSON fields onto its three strings.
 */
#include "settings/pages/RQKXLanguageItemModel.h"

#include "services/net/JSONFieldMap.h"

void RQKXLanguageItemModel::mapFields(JSONFieldMap& map)
{
    // id and name are required; subname may be absent.
    map.text("id", id);
    map.text("name", name);
    map.text("subname", subname, JSONFieldMap::Optional);
}
