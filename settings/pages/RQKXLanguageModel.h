#pragma once

#include "services/net/JSONRecord.h"
#include "settings/pages/RQKXLanguageItemModel.h"

#include <QList>

#include <memory>
#include <optional>

// A language-list file of the application's resources: {"language": [{"id", "name",
// "subname"?}, ...]}.
class RQKXLanguageModel : public JSONRecord
{
public:
    std::optional<QList<std::shared_ptr<RQKXLanguageItemModel>>> language;

    void mapFields(JSONFieldMap& map) override;
};
