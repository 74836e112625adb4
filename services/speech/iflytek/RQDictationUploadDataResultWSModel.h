/*
 * Declares a word slot of a reply: an integer bg and its candidate words, each held as a shared
 * record.
 */
#pragma once

#include "services/net/JSONRecord.h"
#include "services/speech/iflytek/RQDictationUploadDataResultCWModel.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// A word slot of a dictation reply.
class RQDictationUploadDataResultWSModel : public JSONRecord
{
public:
    int bg = 0;
    // Filled through records() in mapFields(), one shared record per candidate.
    std::optional<QList<std::shared_ptr<RQDictationUploadDataResultCWModel>>> cw;

    void mapFields(JSONFieldMap& map) override;
};
