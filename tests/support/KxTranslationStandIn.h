#pragma once

#include "support/StandInHttpsServer.h"

#include <QString>

// The KX text translation service on the HTTPS stand-in: the expectation of one request
// (POST /apitranslat, JSON headers, compact body with exactly the members the service
// takes, the application key, a salt of the time now in milliseconds and a signature
// that verifies with the secret) and its replies.
class KxTranslationStandIn
{
public:
    static StandInHttpsServer::Expectation expectation(const QString& appKey, const QString& secret,
                                                       const QString& content, qint64 sourceTid,
                                                       qint64 targetTid, const QString& sys);
    // A reply with the service's code and translated text.
    static StandInHttpsServer::Reply reply(qint64 code, const QString& translatedText);
};
