#pragma once

#include "services/transcribe/RQGetProgressParam.h"
#include "services/transcribe/RQGetResultParam.h"
#include "services/transcribe/RQMergeUploadParam.h"
#include "services/transcribe/RQPrepareFileParam.h"
#include "services/transcribe/RQUploadFileParam.h"

#include <QString>

// Client of iFlytek file transcription (https://<[iflytek] lfasr_host>/api/<step>): one
// POST per step with the record's members as the parameters. Replies and failures are
// dropped; nothing reaches the caller.
class RQUploadFile
{
public:
    // Sets app_id, ts and signa, and announces test_audio.wav of 160044 bytes in one slice.
    // Sends nothing (a log line names the setting) without the application id or the
    // file-transcription secret key.
    static void prepareWithParam(RQPrepareFileParam& param);
    // The other steps send their record as the caller filled it.
    static void uploadWithParam(const RQUploadFileParam& param);
    static void mergeWithParam(const RQMergeUploadParam& param);
    static void getProgressWithParam(const RQGetProgressParam& param);
    static void getResultWithParam(const RQGetResultParam& param);

    // Base64 of HMAC-SHA1 keyed with the secret key over the lower-case MD5 of app_id + ts.
    static QString signa(const QString& appId, const QString& ts, const QString& secretKey);

private:
    static void send(const QString& operation, const JSONRecord& param);
};
