/*
 * Maps a language-list file's single array onto item records.
 */
#include "settings/pages/RQKXLanguageModel.h"

#include "services/net/JSONFieldMap.h"

void RQKXLanguageModel::mapFields(JSONFieldMap& map)
{
    // Each element is read by RQKXLanguageItemModel::mapFields.
    map.records("language", language);
}
