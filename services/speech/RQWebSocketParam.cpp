/*
 * Builds the streaming client's query record and maps its four optional members to JSON.
 */
#include "services/speech/RQWebSocketParam.h"

#include "services/net/JSONFieldMap.h"
#include "services/net/RQParamTools.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcWebSocketParam, "vexo.iat.stream")

std::shared_ptr<RQWebSocketParam> RQWebSocketParam::initWithParam(const QJsonValue& value) const
{
    // Takes nothing from this record. Only ts and param are set, so appid and signa stay empty.
    auto record = std::make_shared<RQWebSocketParam>();
    record->ts = RQParamTools::getNowTimeTimestamp();
    record->param = value;
    // Logs the whole new record, param included, as its JSON text.
    qCInfo(lcWebSocketParam).noquote() << QStringLiteral("----%1").arg(record->toJSONString());
    return record;
}

void RQWebSocketParam::mapFields(JSONFieldMap& map)
{
    map.value("param", param, JSONFieldMap::Optional);
    map.text("appid", appid, JSONFieldMap::Optional);
    map.text("ts", ts, JSONFieldMap::Optional);
    map.text("signa", signa, JSONFieldMap::Optional);
}
