#pragma once

#include "support/StandInHttpsServer.h"

#include <QJsonObject>
#include <QString>

// iFlytek machine translation on the HTTPS stand-in: the expectation of one request
// (POST /v2/ots with Host, Date, Digest, Authorization and Content-Type application/json)
// and its replies. The check recomputes the Digest from the body received and the
// HMAC-SHA256 signature from the Host, Date and Digest received, unwraps Authorization
// (its fields exactly, not Base64), checks the Date's form ("Tue,05 Mar 2024 09:04:05
// GMT", within a minute of now) and the body: compact JSON equal to `param`.
class IflytekTranslationStandIn
{
public:
    // The headers the check verifies itself; a test lets its server accept them.
    static QList<QByteArray> allowedHeaders() { return {"Date", "Digest", "Authorization"}; }
    static StandInHttpsServer::Expectation expectation(const QString& apiKey, const QString& apiSecret,
                                                       const QJsonObject& param);
    // The request body a client sends for these languages and this text.
    static QJsonObject param(const QString& appId, const QString& from, const QString& to,
                             const QString& text);
    // A success reply (code 0, with sid) carrying the source text and its translation.
    static QJsonObject result(const QString& src, const QString& dst);
    static StandInHttpsServer::Reply reply(const QJsonObject& body);
};
