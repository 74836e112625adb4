/*
 * Declares one decoded reply; onTextMessage() treats a nonzero code as a refusal of the run.
 */
#pragma once

#include "services/net/JSONRecord.h"
#include "services/speech/iflytek/RQDictationUploadDataResult.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// One reply of the dictation service; code 0 is success.
class RQDictationUploadResult : public JSONRecord
{
public:
    int code = 0;
    QString sid;
    QString message;
    // onTextMessage() reads its status, and 2 marks the last reply of the run.
    std::shared_ptr<RQDictationUploadDataResult> data;

    void mapFields(JSONFieldMap& map) override;
};
