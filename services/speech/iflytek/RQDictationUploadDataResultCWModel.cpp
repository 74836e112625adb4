/*
 * Maps the single required text member of a candidate word.
 */
#include "services/speech/iflytek/RQDictationUploadDataResultCWModel.h"

#include "services/net/JSONFieldMap.h"

void RQDictationUploadDataResultCWModel::mapFields(JSONFieldMap& map)
{
    map.text("w", w);
}
