/*
 * Posts each file-transcription step to the configured transcription host, with the step name as
 * the last part of the path. Every step goes through send, which loads the service settings again
 * and builds the address. Only prepareWithParam changes its record before sending: it checks both
 * credentials, then stamps the application id, a timestamp and a signature derived from that
 * timestamp.
 */
#include "services/transcribe/RQUploadFile.h"

#include "services/net/RQHttpManager.h"
#include "services/net/RQParamTools.h"
#include "services/net/ServiceSettings.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTranscribe, "vexo.transcribe")

QString RQUploadFile::signa(const QString& appId, const QString& ts, const QString& secretKey)
{
    // The timestamp is part of the signed text, so a signature only matches the ts sent with it.
    return RQParamTools::HmacSha1(secretKey, RQParamTools::md532BitLower(appId + ts));
}

// The step name picks the path, so "getProgress" posts to /api/getProgress.
void RQUploadFile::send(const QString& operation, const JSONRecord& param)
{
    // An empty host gives an empty address, which the wrapper fails at once (logged).
    const QString url = ServiceSettings::load().httpsUrl(QStringLiteral("iflytek/lfasr_host"),
                                                         QStringLiteral("/api/") + operation);
    RQHttpManager::POST(
        url, param.toDictionary(), [](const QVariant&) {}, [](const RQError&) {});
}

void RQUploadFile::prepareWithParam(RQPrepareFileParam& param)
{
    const ServiceSettings settings = ServiceSettings::load();
    // Both credentials are checked before any member is written, so on a missing one the caller's
    // record is left exactly as it came in.
    for (const QString& key :
         {QStringLiteral("iflytek/app_id"), QStringLiteral("iflytek/lfasr_secret_key")}) {
        if (settings.credential(key).isEmpty()) {
            // credentialsIgnored only changes the wording of the log line; in both cases nothing
            // is sent.
            qCWarning(lcTranscribe).noquote()
                << "The setting" << ServiceSettings::describeKey(key) << "of" << settings.path()
                << (settings.credentialsIgnored() ? "is ignored" : "is empty")
                << "; the transcription task is not prepared";
            return;
        }
    }
    param.app_id = settings.credential(QStringLiteral("iflytek/app_id"));
    // ts must be set before signa, because the signature is computed from it.
    param.ts = RQParamTools::getNowTimeTimestamp();
    param.signa =
        signa(param.app_id, param.ts, settings.credential(QStringLiteral("iflytek/lfasr_secret_key")));
    param.file_len = QStringLiteral("160044");
    param.file_name = QStringLiteral("test_audio.wav");
    param.slice_num = 1;
    send(QStringLiteral("prepare"), param);
}

void RQUploadFile::uploadWithParam(const RQUploadFileParam& param)
{
    send(QStringLiteral("upload"), param);
}

void RQUploadFile::mergeWithParam(const RQMergeUploadParam& param)
{
    send(QStringLiteral("merge"), param);
}

void RQUploadFile::getProgressWithParam(const RQGetProgressParam& param)
{
    send(QStringLiteral("getProgress"), param);
}

void RQUploadFile::getResultWithParam(const RQGetResultParam& param)
{
    send(QStringLiteral("getResult"), param);
}
