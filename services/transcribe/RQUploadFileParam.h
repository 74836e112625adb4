#pragma once

#include "services/net/JSONRecord.h"

#include <QString>

// One slice of the file of a prepared transcription task.
// Every member required; text members left empty are not sent.
class RQUploadFileParam : public JSONRecord
{
public:
    QString app_id;
    QString signa;
    QString ts;
    QString task_id;
    QString slice_id;
    QString content;

    void mapFields(JSONFieldMap& map) override;
};
