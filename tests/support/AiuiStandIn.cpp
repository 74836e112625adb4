/*
 * Builds the server expectation for one AIUI request, and the JSON bodies answered to it. The
 * expectation fixes the method, the path, the X-Appid header, the exact body and the absence of
 * Authorization and Cookie. It adds a check run on the matching request that returns one message
 * per broken header rule; an empty list means the request passed.
 */
#include "support/AiuiStandIn.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>

StandInHttpsServer::Expectation AiuiStandIn::expectation(const QString& appId, const QString& apiKey,
                                                         const QJsonObject& param, const QByteArray& body)
{
    StandInHttpsServer::Expectation e;
    e.method = "POST";
    e.target = "/v2/aiui";
    e.headers = {{"X-Appid", appId.toUtf8()}};
    e.absent = {"Authorization", "Cookie"};
    e.body = body;
    // Key and parameters are captured by value because the check runs later, when the request
    // arrives.
    e.check = [apiKey, param](const StandInHttpsServer::Request& request) {
        QStringList v;
        const QByteArray curTime = request.header("X-CurTime");
        bool ok = false;
        const qint64 seconds = curTime.toLongLong(&ok);
        // Round-tripping through number() rejects signs, spaces or leading zeros; the value must
        // also lie within 60 seconds of now, on either side.
        if (!ok || QByteArray::number(seconds) != curTime ||
            qAbs(seconds - QDateTime::currentSecsSinceEpoch()) > 60)
            v << QStringLiteral("X-CurTime is not the time now in seconds: %1")
                     .arg(QString::fromLatin1(curTime));
        const QByteArray xParam = request.header("X-Param");
        const QByteArray decoded = QByteArray::fromBase64(xParam);
        // Re-encoding must give back the header exactly, so any text that fromBase64 decodes only
        // loosely is reported.
        if (decoded.toBase64() != xParam)
            v << QStringLiteral("X-Param is not standard Base64");
        const QJsonDocument doc = QJsonDocument::fromJson(decoded);
        if (!doc.isObject() || doc.object() != param)
            v << QStringLiteral("X-Param holds %1").arg(QString::fromUtf8(decoded));
        // The checksum is the hex MD5 of the key, the time header and the raw X-Param header,
        // joined in that order.
        const QByteArray sum =
            QCryptographicHash::hash(apiKey.toUtf8() + curTime + xParam, QCryptographicHash::Md5).toHex();
        if (request.header("X-CheckSum") != sum)
            v << QStringLiteral("X-CheckSum does not verify");
        return v;
    };
    return e;
}

QByteArray AiuiStandIn::reply(const QJsonArray& items, const QString& code)
{
    // desc is "success" only for code "0"; sid is the same in every reply.
    return QJsonDocument(
               QJsonObject{{QStringLiteral("code"), code},
                           {QStringLiteral("desc"), code == QLatin1String("0") ? "success" : "error"},
                           {QStringLiteral("sid"), "ara00000001"},
                           {QStringLiteral("data"), items}})
        .toJson(QJsonDocument::Compact);
}

QJsonObject AiuiStandIn::item(const QString& sub, const QString& text, const QJsonObject& intent)
{
    QJsonObject item{{QStringLiteral("sub"), sub},
                     {QStringLiteral("text"), text},
                     {QStringLiteral("auth_id"), "stand-in"},
                     {QStringLiteral("result_id"), "1"}};
    if (!intent.isEmpty())
        item.insert(QStringLiteral("intent"), intent);
    return item;
}
