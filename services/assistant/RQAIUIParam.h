#pragma once

#include "services/net/JSONRecord.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The parameters of an AIUI request, sent Base64-encoded in X-Param; unfilled texts are left out.
class RQAIUIParam : public JSONRecord
{
public:
    QString scene;
    QString auth_id;
    QString data_type;
    QString sample_rate;
    QString aue;
    QString speex_size;
    QString lat;
    QString lng;
    QString pers_param;
    QString result_level;
    QString interact_mode;
    QString topn;
    QString client_ip;
    QString clean_dialog_history;

    void mapFields(JSONFieldMap& map) override;
};
