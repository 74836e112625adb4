#pragma once

#include "services/net/JSONRecord.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// A slot of an AIUI semantic parse.
class RQAIUIIntentSemanticSlotsModel : public JSONRecord
{
public:
    QString value;
    QString name;

    void mapFields(JSONFieldMap& map) override;
};
