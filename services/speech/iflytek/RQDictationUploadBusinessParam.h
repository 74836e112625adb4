/*
 * Declares the settings that the first dictation frame carries under "business"; its source file
 * maps them field by field.
 */
#pragma once

#include "services/net/JSONRecord.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The "business" member of the first dictation frame.
class RQDictationUploadBusinessParam : public JSONRecord
{
public:
    QString language;
    QString domain;
    QString accent;
    // firstFrame() sets 1 here; sendFirstAudioData() sets 0 or 1.
    int ptt = 0;
    QString dwa;
    int vad_eos = 0;

    void mapFields(JSONFieldMap& map) override;
};
