/*
 * Intent record whose members mirror the keys bound in mapFields; the answer and the semantic
 * parses are held as shared records, the semantic list wrapped in std::optional, and data and
 * moreResults left as raw JSON values.
 */
#pragma once

#include "services/assistant/RQAIUIIntentAnswerModel.h"
#include "services/assistant/RQAIUIIntentSemanticModel.h"
#include "services/net/JSONRecord.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The understood intent of an AIUI reply item; rc 0 = understood.
class RQAIUIIntentModel : public JSONRecord
{
public:
    int rc = 0;
    QString service;
    std::shared_ptr<RQAIUIIntentAnswerModel> answer;
    QString text;
    QJsonValue data;
    QJsonValue moreResults;
    std::optional<QList<std::shared_ptr<RQAIUIIntentSemanticModel>>> semantic;

    void mapFields(JSONFieldMap& map) override;
};
