/*
 * Declares one outgoing dictation frame as three shared nested records, which the manager fills
 * before encoding.
 */
#pragma once

#include "services/net/JSONRecord.h"
#include "services/speech/iflytek/RQDictationUploadBusinessParam.h"
#include "services/speech/iflytek/RQDictationUploadCommonParam.h"
#include "services/speech/iflytek/RQDictationUploadDataParam.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// One dictation frame; common and business only in the first.
class RQDictationUploadParam : public JSONRecord
{
public:
    // Set only on a first frame. withoutCommon() clears it on a copy before logging, so the
    // application id stays out of the log.
    std::shared_ptr<RQDictationUploadCommonParam> common;
    std::shared_ptr<RQDictationUploadBusinessParam> business;
    // Set on every frame by dataFrame(), with the frame's status and audio.
    std::shared_ptr<RQDictationUploadDataParam> data;

    void mapFields(JSONFieldMap& map) override;
};
