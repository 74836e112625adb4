#pragma once

#include "services/assistant/RQAIUIIntentModel.h"
#include "services/net/JSONRecord.h"

#include <QJsonValue>
#include <QString>

#include <memory>

// The members every AIUI reply item has, whatever its kind; each kind is a record type of
// its own (RQAIUIDataItransModel, RQAIUIDataModel), so that a decoded item tells its kind.
class RQAIUIReplyItemModel : public JSONRecord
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
