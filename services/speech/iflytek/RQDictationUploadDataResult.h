#pragma once

#include "services/net/JSONRecord.h"
#include "services/speech/iflytek/RQDictationUploadDataResultModel.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The "data" member of a dictation reply; status 2 on the last reply.
class RQDictationUploadDataResult : public JSONRecord
{
public:
    int status = 0;
    std::shared_ptr<RQDictationUploadDataResultModel> result;

    void mapFields(JSONFieldMap& map) override;
};
