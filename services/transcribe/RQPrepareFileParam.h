#pragma once

#include "services/net/JSONRecord.h"

#include <QString>

// A file transcription task to prepare: the file announced and the service's
// transcription options, passed on as the caller set them.
// Every member required; text members left empty are not sent.
class RQPrepareFileParam : public JSONRecord
{
public:
    QString app_id;
    QString signa;
    QString ts;
    QString file_len;
    QString file_name;
    int slice_num = 0;
    QString lfasr_type;
    QString has_participle;
    QString has_seperate;
    QString max_alternatives;
    QString speaker_number;
    QString has_sensitive;
    QString sensitive_type;
    QString keywords;
    QString language;

    void mapFields(JSONFieldMap& map) override;
};
