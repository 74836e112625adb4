/*
 * Binds the intent to its JSON keys: rc and service without JSONFieldMap::Optional, answer as one
 * nested record, semantic as a list of records, data and moreResults as raw values.
 */
#include "services/assistant/RQAIUIIntentModel.h"

#include "services/net/JSONFieldMap.h"

void RQAIUIIntentModel::mapFields(JSONFieldMap& map)
{
    map.int32("rc", rc);
    map.text("service", service);
    map.record("answer", answer, JSONFieldMap::Optional);
    map.text("text", text, JSONFieldMap::Optional);
    map.value("data", data, JSONFieldMap::Optional);
    map.value("moreResults", moreResults, JSONFieldMap::Optional);
    map.records("semantic", semantic, JSONFieldMap::Optional);
}
