/*
 * Pairs the "src" and "dst" keys with the source text and its translation.
 */
#include "services/translate/RQMachineTranslationResultDetailModel.h"

#include "services/net/JSONFieldMap.h"

void RQMachineTranslationResultDetailModel::mapFields(JSONFieldMap& map)
{
    map.text("src", src);
    map.text("dst", dst);
}
