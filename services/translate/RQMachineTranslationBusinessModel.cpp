/*
 * Pairs the "from" and "to" keys with the language codes.
 */
#include "services/translate/RQMachineTranslationBusinessModel.h"

#include "services/net/JSONFieldMap.h"

void RQMachineTranslationBusinessModel::mapFields(JSONFieldMap& map)
{
    map.text("from", from);
    map.text("to", to);
}
