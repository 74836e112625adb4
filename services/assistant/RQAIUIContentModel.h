/*
 * Content record with one member per JSON key, filled and written through mapFields; ret is kept
 * as a raw QJsonValue although it maps as a number.
 */
#pragma once

#include "services/net/JSONRecord.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// AIUI content record; no feature uses it.
class RQAIUIContentModel : public JSONRecord
{
public:
    QString from;
    QString to;
    QString result;
    QString src;
    QString dst;
    QString sid;
    QJsonValue ret;

    void mapFields(JSONFieldMap& map) override;
};
