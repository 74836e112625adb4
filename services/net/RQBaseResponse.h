#pragma once

#include "services/net/JSONRecord.h"

#include <QJsonValue>
#include <QString>

// Generic reply record of the services: every member required.
class RQBaseResponse : public JSONRecord
{
public:
    QString code;
    QString desc;
    QJsonValue data = QJsonValue(QJsonValue::Undefined);
    QString sid;

    void mapFields(JSONFieldMap& map) override;
};
