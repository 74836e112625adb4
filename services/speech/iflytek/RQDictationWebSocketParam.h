#pragma once

#include "services/net/RQJSONModel.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The signed query of an iFlytek dictation connection; every member optional.
class RQDictationWebSocketParam : public RQJSONModel
{
public:
    QJsonValue param;
    QString host;
    QString date;
    QString authorization;

    void mapFields(JSONFieldMap& map) override;
};
