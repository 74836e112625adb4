#pragma once

#include "services/net/RQRequestCallback.h"
#include "services/translate/RQMachineTranslationParam.h"

#include <QDateTime>
#include <QString>

// Client of iFlytek machine translation (POST https://<[iflytek] ots_host>/v2/ots): the
// request body signed with the iFlytek API key and secret (HMAC-SHA256 over host, date,
// request line and the body's SHA-256 digest).
class RQMachineTranslationRequest
{
public:
    // Sets `param.common.app_id`, signs and sends the request; returns at once. Answers
    // (0, std::shared_ptr<RQMachineTranslationResult>) or (1, the RQError of a reply that
    // does not decode, a failed transfer or a missing setting, or the service's reply
    // object when its "code" is not 0).
    static void getMachineTranslationWithParam(RQMachineTranslationParam& param, RQRequestCallback callBack);
    // The current time for the Date header: "Tue,05 Mar 2024 09:04:05 GMT".
    static QString getTime();
    static QString timeText(const QDateTime& time);

    // The Digest header of a body: "SHA-256=" and the Base64 SHA-256 of its UTF-8 bytes.
    static QString digestOf(const QString& body);
    // The four lines the signature covers.
    static QString signingText(const QString& host, const QString& date, const QString& digest);
    static QString authorization(const QString& apiKey, const QString& signature);
};
