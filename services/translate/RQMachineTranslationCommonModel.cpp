/*
 * Pairs the one "app_id" key with the credential field.
 */
#include "services/translate/RQMachineTranslationCommonModel.h"

#include "services/net/JSONFieldMap.h"

void RQMachineTranslationCommonModel::mapFields(JSONFieldMap& map)
{
    map.text("app_id", app_id);
}
