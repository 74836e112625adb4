#pragma once

#include "services/net/RQJSONModel.h"

#include <QJsonValue>
#include <QString>

#include <memory>

// The query record of the streaming iFlytek client; every member optional.
class RQWebSocketParam : public RQJSONModel
{
public:
    QJsonValue param;
    QString appid;
    QString ts;
    QString signa;

    // A new record, whatever this one holds: `ts` the current Unix time in whole seconds,
    // `param` the argument. Writes "----<record>" to the system log.
    std::shared_ptr<RQWebSocketParam> initWithParam(const QJsonValue& param) const;

    void mapFields(JSONFieldMap& map) override;
};
