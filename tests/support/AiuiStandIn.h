#pragma once

#include "support/StandInHttpsServer.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The AIUI assistant service on the HTTPS stand-in: the expectation of one request,
// checking the four AIUI headers (X-CurTime now, X-Param the Base64 of the expected
// parameters, X-CheckSum that verifies with the API key) and the exact body. The server
// must also allow the headers X-CurTime, X-Param and X-CheckSum (allowedHeaders()).
class AiuiStandIn
{
public:
    static StandInHttpsServer::Expectation expectation(const QString& appId, const QString& apiKey,
                                                       const QJsonObject& param, const QByteArray& body);
    static QList<QByteArray> allowedHeaders() { return {"X-CurTime", "X-Param", "X-CheckSum"}; }
    // A reply body of the service: {"code":"<code>","desc":...,"data":[items]}.
    static QByteArray reply(const QJsonArray& items, const QString& code = QStringLiteral("0"));
    // One reply item of `sub` ("iat", "nlp", ...), with its intent when one is given.
    static QJsonObject item(const QString& sub, const QString& text,
                            const QJsonObject& intent = QJsonObject());
};
