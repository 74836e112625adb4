/*
 * Builds and sends one signed AIUI request. The settings are checked first; the parameters are
 * then serialised to JSON and Base64 as X-Param and signed with the API key and current timestamp
 * into X-CheckSum, and the content is posted as the body. RQHttpManager's two callbacks turn the
 * outcome into the (code, value) pairs the caller's callback expects.
 */
#include "services/assistant/RQAIUIRequest.h"

#include "platform/foundation/UserDefaults.h"
#include "services/assistant/RQAIUIParam.h"
#include "services/assistant/RQAIUIReply.h"
#include "services/net/RQHttpManager.h"
#include "services/net/RQParamTools.h"
#include "services/net/ServiceSettings.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTimer>

Q_LOGGING_CATEGORY(lcAiui, "vexo.aiui")

QString RQAIUIRequest::authIdFor(const QString& serial)
{
    // A null serial gives a null QString.
    if (serial.isNull())
        return QString();
    QString id = serial;
    // Pads the known lengths to 32 characters (18 + 14, 20 + 12, 12 + 20); any other length, empty
    // included, is only lowercased. A 12-character serial ABC123DEF456 becomes abc123def456
    // followed by the 20 letters.
    switch (serial.size()) {
    case 18:
        id += QStringLiteral("abcdefghijklmn");
        break;
    case 20:
        id += QStringLiteral("abcdefghijkl");
        break;
    case 12:
        id += QStringLiteral("abcdefghijklmnbvcxza");
        break;
    default:
        break;
    }
    return id.toLower();
}

QString RQAIUIRequest::checkSum(const QString& apiKey, const QString& curTime, const QString& xParam)
{
    // The parts are joined in this order with no separator, so the digest only matches when taken
    // over the exact X-CurTime and X-Param strings sent.
    return RQParamTools::md532BitLower(apiKey + curTime + xParam);
}

QString RQAIUIRequest::return32LittleString()
{
    static const QString alphabet = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz");
    QString out;
    for (int i = 0; i < 32; ++i)
        out += alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size())));
    return out;
}

void RQAIUIRequest::getAIUIWithAIUIWithDataType(const QString& dataType, const QString& scene,
                                                const QByteArray& content, RQRequestCallback callBack)
{
    const ServiceSettings settings = ServiceSettings::load();
    const RQError missing =
        settings.requireSettings({QStringLiteral("iflytek/aiui_host"), QStringLiteral("iflytek/app_id"),
                                  QStringLiteral("iflytek/aiui_api_key")},
                                 QStringLiteral("the assistant request"));
    if (!missing.isNull()) {
        // As every answer: after the call has returned.
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [callBack, missing] { callBack(1, QVariant::fromValue(missing)); });
        return;
    }
    RQAIUIParam param;
    param.scene = scene;
    param.auth_id =
        authIdFor(UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("MouseSerialNumber")));
    param.data_type = dataType;
    // Audio is declared raw at 16000 Hz, the rate of RQAVCaptureAudio::audioSettings; other data
    // types leave aue and sample_rate empty.
    if (dataType == QLatin1String("audio")) {
        param.aue = QStringLiteral("raw");
        param.sample_rate = QStringLiteral("16000");
    }
    // Both values are computed once and reused in their own headers and in the checksum; computing
    // either again could make the checksum disagree.
    const QString xParam = RQParamTools::base64EncodeString(param.toJSONString());
    const QString curTime = RQParamTools::getNowTimeTimestamp();
    const RQHttpManager::HeaderList headers = {
        {QStringLiteral("X-Appid"), settings.credential(QStringLiteral("iflytek/app_id"))},
        {QStringLiteral("X-CurTime"), curTime},
        {QStringLiteral("X-Param"), xParam},
        {QStringLiteral("X-CheckSum"),
         checkSum(settings.credential(QStringLiteral("iflytek/aiui_api_key")), curTime, xParam)},
    };
    const QString url = settings.httpsUrl(QStringLiteral("iflytek/aiui_host"), QStringLiteral("/v2/aiui"));
    RQHttpManager::POSTBODY(
        url, content, headers,
        [callBack](const QVariant& reply) {
            qCInfo(lcAiui).noquote() << QStringLiteral("-语音助手AIUI--%1")
                                            .arg(QString::fromUtf8(QJsonDocument::fromVariant(reply).toJson(
                                                QJsonDocument::Compact)));
            // A reply without a data list is still code 0, with an empty item list.
            callBack(0, RQAIUIReply::itemsOf(reply));
        },
        [callBack](const QVariant& reply) {
            qCWarning(lcAiui) << "aiui post error";
            if (reply.typeId() == qMetaTypeId<RQError>()) {
                // A transfer that failed, or a reply that does not parse: no items.
                callBack(0, QVariantList());
                return;
            }
            callBack(1, reply);
        });
}
