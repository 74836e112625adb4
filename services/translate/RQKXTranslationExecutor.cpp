/*
 * Signs a KX translation request and posts it, then answers the caller with status 0 and the
 * decoded reply, or status 1 and an RQError. The settings and the presence of a body are checked
 * first. The signature needs appKey and salt in the body before it is computed, so the body is
 * filled in a fixed order. The helpers give the salt, the signed text and the address, and they
 * are public so they can be checked on their own.
 */
#include "services/translate/RQKXTranslationExecutor.h"

#include "services/net/RQHttpManager.h"
#include "services/net/RQTextDigest.h"
#include "services/net/ServiceSettings.h"
#include "services/support/RQVexoLogManager.h"
#include "services/translate/RQKXTranslationResult.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcTranslate, "vexo.translate")

QString RQKXTranslationExecutor::getCurrentTimes()
{
    // For example, a time 1700000000000 ms after the epoch gives the salt "1700000000000"; two
    // requests in the same millisecond get the same salt.
    return QString::number(QDateTime::currentMSecsSinceEpoch());
}

QString RQKXTranslationExecutor::signingText(const RQKXTranslationBodyParam& body, const QString& secret)
{
    // The parts are joined with no separator: appKey "k", content "hi", salt "17", sourceTid 3,
    // targetTid 0 and secret "s" give "khi1730s".
    return body.appKey + body.content + body.salt + QString::number(body.sourceTid) +
           QString::number(body.targetTid) + secret;
}

QString RQKXTranslationExecutor::translationUrl()
{
    return ServiceSettings::load().httpsUrl(QStringLiteral("kx/translate_host"),
                                            QStringLiteral("/apitranslat"));
}

QString RQKXTranslationExecutor::unescapeTranslation(const QString& text)
{
    QString result = text;
    result.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    result.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    result.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    result.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    return result;
}

void RQKXTranslationExecutor::getMachineTranslationWithParam(RQKXTranslationParam& param,
                                                             RQRequestCallback callBack)
{
    const ServiceSettings settings = ServiceSettings::load();
    // Without a body the settings are not checked at all. With a body, a null error means all
    // three settings are present.
    RQError error =
        param.body
            ? settings.requireSettings({QStringLiteral("kx/translate_host"), QStringLiteral("kx/app_key"),
                                        QStringLiteral("kx/secret")},
                                       QStringLiteral("the translation request"))
            : RQError(RQError::Domain::Settings, 0, QStringLiteral("The translation request has no body"));
    if (!error.isNull()) {
        // Only the missing-body error gets a log line from this method; a settings error is passed
        // on without one.
        if (!param.body)
            qCWarning(lcTranslate).noquote() << error.message();
        // The zero-delay timer runs the callback from the event loop after this call has returned,
        // never from inside it.
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [callBack, error]() { callBack(1, QVariant::fromValue(error)); });
        return;
    }
    RQKXTranslationBodyParam& body = *param.body;
    // appKey and salt must be in place before signingText reads them, so sign is set last.
    body.appKey = settings.credential(QStringLiteral("kx/app_key"));
    body.salt = getCurrentTimes();
    body.sign = RQTextDigest::md5String(signingText(body, settings.credential(QStringLiteral("kx/secret"))));
    // The whole request is posted, with the signed body nested under "body" beside the system
    // fields.
    RQHttpManager::kx_POST(
        translationUrl(), param.toDictionary(),
        [callBack](const QVariant& reply) {
            RQError error;
            std::shared_ptr<RQKXTranslationResult> result =
                JSONRecord::decode<RQKXTranslationResult>(reply, &error);
            qCDebug(lcTranslate).noquote()
                << QStringLiteral("----%1----")
                       .arg(result ? result->toJSONString() : QStringLiteral("(null)"));
            qCDebug(lcTranslate).noquote()
                << QStringLiteral("--error--%1----")
                       .arg(result ? QStringLiteral("(null)") : error.description());
            // Status 0 means only that the reply decoded; code 8000 is not checked here.
            if (result)
                callBack(0, QVariant::fromValue(result));
            else
                callBack(1, QVariant::fromValue(error));
        },
        [callBack](const RQError& error) { callBack(1, QVariant::fromValue(error)); });
}
