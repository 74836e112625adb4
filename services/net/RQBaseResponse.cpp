/*
 * Maps the reply's code, desc and sid texts and its untyped data member, all required.
 */
#include "services/net/RQBaseResponse.h"

#include "services/net/JSONFieldMap.h"

void RQBaseResponse::mapFields(JSONFieldMap& map)
{
    map.text("code", code);
    map.text("desc", desc);
    map.value("data", data);
    map.text("sid", sid);
}
