/*
 * Pairs the reply's two language codes and the nested "trans_result" record holding source and
 * translation.
 */
#include "services/translate/RQMachineTranslationDataResultModel.h"

#include "services/net/JSONFieldMap.h"

void RQMachineTranslationDataResultModel::mapFields(JSONFieldMap& map)
{
    map.text("from", from);
    map.text("to", to);
    map.record("trans_result", trans_result);
}
