/*
 * Text record mirroring the keys of mapFields; the numeric keys stay raw QJsonValues, the two
 * lists are optional arrays, and ls starts false.
 */
#pragma once

#include "services/net/JSONRecord.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// AIUI text record; no feature uses it.
class RQAIUITextModel : public JSONRecord
{
public:
    QJsonValue sc;
    QString w;
    std::optional<QJsonArray> cw;
    std::optional<QJsonArray> ws;
    QJsonValue ed;
    QJsonValue bg;
    QJsonValue sn;
    bool ls = false;

    void mapFields(JSONFieldMap& map) override;
};
