#pragma once

#include "services/assistant/RQAIUIIntentModel.h"
#include "services/net/JSONRecord.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// An AIUI reply item whose sub is "nlp".
class RQAIUIDataItransModel : public JSONRecord
{
public:
    QString sub;
    QJsonValue text;
    std::shared_ptr<RQAIUIIntentModel> intent;
    QJsonValue content;
    QString auth_id;
    QString result_id;

    void mapFields(JSONFieldMap& map) override;
};
