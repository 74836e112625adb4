#pragma once

#include "support/StandInHttpsServer.h"

#include <QJsonObject>
#include <QString>

// iFlytek file transcription on the HTTPS stand-in: POST /api/<operation> with a compact
// JSON body. The prepare check recomputes signa from the body's app_id and ts with the
// secret key, wants ts within 2 s of now, the announced file (160044 bytes, test_audio.wav,
// slice_num 1) and exactly the members of `options` beside those; the other operations'
// bodies must equal `body` exactly.
class IflytekTranscriptionStandIn
{
public:
    static StandInHttpsServer::Expectation prepare(const QString& appId, const QString& secretKey,
                                                   const QJsonObject& options);
    static StandInHttpsServer::Expectation step(const QByteArray& operation, const QJsonObject& body);
    // A reply of the service: {"ok":0,"err_no":0,"failed":null,"data":<data>} (or an error).
    static StandInHttpsServer::Reply reply(int errNo, const QString& data);
};
