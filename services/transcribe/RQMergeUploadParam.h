#pragma once

#include "services/net/JSONRecord.h"

#include <QString>

// Asks the service to merge the uploaded slices of a transcription task.
// Every member required; text members left empty are not sent.
class RQMergeUploadParam : public JSONRecord
{
public:
    QString app_id;
    QString signa;
    QString ts;
    QString task_id;

    void mapFields(JSONFieldMap& map) override;
};
