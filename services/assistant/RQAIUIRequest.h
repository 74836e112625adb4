#pragma once

#include "services/net/RQRequestCallback.h"

#include <QByteArray>
#include <QString>

// Client of iFlytek's AIUI assistant (POST https://<[iflytek] aiui_host>/v2/aiui): the
// content with the signed AIUI headers. The callback receives (0, QList of
// std::shared_ptr<RQAIUIDataItransModel or RQAIUIDataModel> as QVariantList) or
// (1, the reply) when the service refuses the request, or (1, the RQError naming them)
// when its host or credentials are not set, and nothing is sent.
class RQAIUIRequest
{
public:
    static void getAIUIWithAIUIWithDataType(const QString& dataType, const QString& scene,
                                            const QByteArray& content, RQRequestCallback callBack);
    // The user id from the mouse's serial number (empty when none is stored).
    static QString authIdFor(const QString& serial);
    // The X-CheckSum of an API key, time and X-Param.
    static QString checkSum(const QString& apiKey, const QString& curTime, const QString& xParam);
    // 32 characters drawn at random from digits and lower-case letters.
    static QString return32LittleString();
};
