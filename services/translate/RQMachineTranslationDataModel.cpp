/*
 * Pairs the one "text" key with the encoded source text.
 */
#include "services/translate/RQMachineTranslationDataModel.h"

#include "services/net/JSONFieldMap.h"

void RQMachineTranslationDataModel::mapFields(JSONFieldMap& map)
{
    map.text("text", text);
}
