#pragma once

#include "services/net/JSONRecord.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The spoken answer of an AIUI intent.
class RQAIUIIntentAnswerModel : public JSONRecord
{
public:
    QString text;

    void mapFields(JSONFieldMap& map) override;
};
