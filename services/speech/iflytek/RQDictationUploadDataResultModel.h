#pragma once

#include "services/net/JSONRecord.h"
#include "services/speech/iflytek/RQDictationUploadDataResultWSModel.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The recognised piece of a dictation reply (pgs "apd" or "rpl" in dynamic correction).
class RQDictationUploadDataResultModel : public JSONRecord
{
public:
    int sn = 0;
    bool ls = false;
    int bg = 0;
    int ed = 0;
    QString pgs;
    std::optional<QJsonArray> rg;
    std::optional<QList<std::shared_ptr<RQDictationUploadDataResultWSModel>>> ws;

    void mapFields(JSONFieldMap& map) override;
};
