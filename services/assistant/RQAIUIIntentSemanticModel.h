/*
 * Semantic parse record holding its slots as shared slot records, wrapped in std::optional, which
 * can hold no list at all as well as an empty one.
 */
#pragma once

#include "services/assistant/RQAIUIIntentSemanticSlotsModel.h"
#include "services/net/JSONRecord.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// An AIUI semantic parse.
class RQAIUIIntentSemanticModel : public JSONRecord
{
public:
    std::optional<QList<std::shared_ptr<RQAIUIIntentSemanticSlotsModel>>> slots;

    void mapFields(JSONFieldMap& map) override;
};
