/*
 * Signs and posts an iFlytek machine translation request. It checks four settings and stamps
 * app_id. It serialises the request once, hashes that text into a Digest header, and signs host,
 * date, request line and digest with the API secret. Each signed value is reused unchanged in the
 * headers. The date, body and host are each computed once and shared between the signing text and
 * the headers, because the service recomputes the signature from the headers and body it receives.
 */
#include "services/translate/RQMachineTranslationRequest.h"

#include "services/net/RQHttpManager.h"
#include "services/net/RQParamTools.h"
#include "services/net/ServiceSettings.h"
#include "services/translate/RQMachineTranslationResult.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QLocale>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcMachineTranslation, "vexo.translate.iflytek")

namespace {

// Part of the signed text, so it must match the method and the /v2/ots path used for the address;
// changing one without the other makes the signature fail.
const QString requestLine = QStringLiteral("POST /v2/ots HTTP/1.1");

// Delivers the error from the event loop after the caller's call has returned, so the callback
// never runs from inside getMachineTranslationWithParam.
void failLater(const RQRequestCallback& callBack, const RQError& error)
{
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [callBack, error]() { callBack(1, QVariant::fromValue(error)); });
}

} // namespace

QString RQMachineTranslationRequest::timeText(const QDateTime& time)
{
    // No blank after the weekday's comma: the form the service signs.
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(time.toUTC(), QStringLiteral("ddd,dd MMM yyyy HH:mm:ss 'GMT'"));
}

QString RQMachineTranslationRequest::getTime()
{
    const QString date = timeText(QDateTime::currentDateTimeUtc());
    qCDebug(lcMachineTranslation).noquote() << "date:" << date;
    return date;
}

QString RQMachineTranslationRequest::digestOf(const QString& body)
{
    return QStringLiteral("SHA-256=%1").arg(RQParamTools::hmacSHA256WithContent(body));
}

QString RQMachineTranslationRequest::signingText(const QString& host, const QString& date,
                                                 const QString& digest)
{
    // The lines are in the order that authorization names in its headers list (host, date,
    // request-line, digest), joined by "\n" with no trailing newline.
    return QStringLiteral("host: %1\ndate: %2\n%3\ndigest: %4").arg(host, date, requestLine, digest);
}

QString RQMachineTranslationRequest::authorization(const QString& apiKey, const QString& signature)
{
    // The headers list states the order of the signed lines, so it must change together with
    // signingText.
    return QStringLiteral(
               "api_key=\"%1\", algorithm=\"hmac-sha256\", headers=\"host date request-line digest\", "
               "signature=\"%2\"")
        .arg(apiKey, signature);
}

void RQMachineTranslationRequest::getMachineTranslationWithParam(RQMachineTranslationParam& param,
                                                                 RQRequestCallback callBack)
{
    const ServiceSettings settings = ServiceSettings::load();
    // Read before the check; if the host is empty, the check fails before the value is used.
    const QString host = settings.value(QStringLiteral("iflytek/ots_host"));
    const RQError missing =
        settings.requireSettings({QStringLiteral("iflytek/ots_host"), QStringLiteral("iflytek/app_id"),
                                  QStringLiteral("iflytek/api_key"), QStringLiteral("iflytek/api_secret")},
                                 QStringLiteral("the machine translation request"));
    if (!missing.isNull()) {
        failLater(callBack, missing);
        return;
    }
    const QString url = settings.httpsUrl(QStringLiteral("iflytek/ots_host"), QStringLiteral("/v2/ots"));

    // Only common is created when absent; business and data stay as the caller left them.
    if (!param.common)
        param.common = std::make_shared<RQMachineTranslationCommonModel>();
    param.common->app_id = settings.credential(QStringLiteral("iflytek/app_id"));
    // Taken once so that the signed date and the Date header are the same string; a second reading
    // could fall in the next second.
    const QString date = getTime();
    // Serialised once: the digest covers exactly the bytes that are sent.
    const QString body = param.toJSONString();
    const QString digest = digestOf(body);
    // The signature is keyed with the API secret, while the API key only names it in the
    // Authorization header.
    const QString signature = RQParamTools::hmacSHA256WithSecret(
        settings.credential(QStringLiteral("iflytek/api_secret")), signingText(host, date, digest));
    const RQHttpManager::HeaderList headers = {
        {QStringLiteral("Host"), host},
        {QStringLiteral("Date"), date},
        {QStringLiteral("Digest"), digest},
        {QStringLiteral("Authorization"),
         authorization(settings.credential(QStringLiteral("iflytek/api_key")), signature)},
        {QStringLiteral("Content-Type"), QStringLiteral("application/json")},
    };
    RQHttpManager::POSTBODY(
        url, body.toUtf8(), headers,
        [callBack](const QVariant& reply) {
            qCDebug(lcMachineTranslation).noquote()
                << "reply:"
                << (reply.isValid()
                        ? QString::fromUtf8(QJsonDocument::fromVariant(reply).toJson(QJsonDocument::Compact))
                        : QStringLiteral("(null)"));
            RQError error;
            if (auto result = JSONRecord::decode<RQMachineTranslationResult>(reply, &error))
                callBack(0, QVariant::fromValue(result));
            else
                callBack(1, QVariant::fromValue(error));
        },
        [callBack](const QVariant& reply) { callBack(1, reply); });
}
