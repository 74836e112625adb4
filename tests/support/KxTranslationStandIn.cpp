#include "support/KxTranslationStandIn.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

StandInHttpsServer::Expectation KxTranslationStandIn::expectation(const QString& appKey,
                                                                  const QString& secret,
                                                                  const QString& content, qint64 sourceTid,
                                                                  qint64 targetTid, const QString& sys)
{
    StandInHttpsServer::Expectation e;
    e.method = "POST";
    e.target = "/apitranslat";
    e.headers = {{"Accept", "application/json"}, {"Content-Type", "application/json;charset=utf-8"}};
    e.absent = {"Authorization", "Cookie"};
    e.check = [=](const StandInHttpsServer::Request& request) {
        QStringList v;
        const QJsonDocument doc = QJsonDocument::fromJson(request.body);
        // A body that is not a JSON object ends the check at once, since none of the member checks
        // below can run on it.
        if (!doc.isObject())
            return QStringList{QStringLiteral("translation body is not a JSON object")};
        // Compact JSON has no newlines and no blank after a colon. The '": ' test only counts when
        // the content has no colon, because the content text could itself hold that sequence.
        if (request.body.contains('\n') || (request.body.contains("\": ") && !content.contains(u':')))
            v << QStringLiteral("translation body is not compact JSON");
        const QJsonObject root = doc.object();
        // keys() comes back sorted, so this compares the exact set of members: a missing or extra
        // member fails.
        if (root.keys() != QStringList({"body", "sys", "sysVer", "ver"}))
            v << QStringLiteral("translation members %1").arg(root.keys().join(u','));
        if (root.value(QStringLiteral("sys")).toString() != sys ||
            root.value(QStringLiteral("sysVer")).toString() != QLatin1String("1.0.0") ||
            root.value(QStringLiteral("ver")).toString() != QLatin1String("1.0"))
            v << QStringLiteral("translation system members");
        const QJsonObject body = root.value(QStringLiteral("body")).toObject();
        if (body.keys() != QStringList({"appKey", "content", "salt", "sign", "sourceTid", "targetTid"}))
            v << QStringLiteral("translation body members %1").arg(body.keys().join(u','));
        if (body.value(QStringLiteral("appKey")).toString() != appKey)
            v << QStringLiteral("translation appKey");
        if (body.value(QStringLiteral("content")).toString() != content)
            v << QStringLiteral("translation content \"%1\", not \"%2\"")
                     .arg(body.value(QStringLiteral("content")).toString(), content);
        // isDouble() rejects ids sent as strings such as "2"; toInteger() then compares the values
        // exactly.
        if (!body.value(QStringLiteral("sourceTid")).isDouble() ||
            !body.value(QStringLiteral("targetTid")).isDouble() ||
            body.value(QStringLiteral("sourceTid")).toInteger() != sourceTid ||
            body.value(QStringLiteral("targetTid")).toInteger() != targetTid)
            v << QStringLiteral("translation language ids %1 -> %2, not %3 -> %4")
                     .arg(body.value(QStringLiteral("sourceTid")).toInteger())
                     .arg(body.value(QStringLiteral("targetTid")).toInteger())
                     .arg(sourceTid)
                     .arg(targetTid);
        const QString salt = body.value(QStringLiteral("salt")).toString();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // The salt must be a plain decimal (the round trip through QString::number rejects a sign
        // or leading zeros) of a millisecond time at most 10 s old and not in the future. For
        // example, with now at 1000000, a salt of 995000 passes and 989999 fails.
        if (QString::number(salt.toLongLong()) != salt || salt.toLongLong() > now ||
            salt.toLongLong() < now - 10000)
            v << QStringLiteral("translation salt is not the time now: %1").arg(salt);
        // The signature is the lowercase MD5 hex of the UTF-8 concatenation, without separators,
        // of appKey, content, salt, source id, target id and secret, in that order.
        const QString signing =
            appKey + content + salt + QString::number(sourceTid) + QString::number(targetTid) + secret;
        const QString sign =
            QString::fromLatin1(QCryptographicHash::hash(signing.toUtf8(), QCryptographicHash::Md5).toHex());
        if (body.value(QStringLiteral("sign")).toString() != sign)
            v << QStringLiteral("translation sign does not verify");
        return v;
    };
    return e;
}

StandInHttpsServer::Reply KxTranslationStandIn::reply(qint64 code, const QString& translatedText)
{
    // msg is "ok" only for code 8000 and "refused" for any other code; the translated text is
    // carried in body even on a refusal.
    const QJsonObject reply{
        {QStringLiteral("body"), QJsonObject{{QStringLiteral("translatedText"), translatedText}}},
        {QStringLiteral("code"), code},
        {QStringLiteral("msg"), code == 8000 ? "ok" : "refused"}};
    return StandInHttpsServer::Reply(StandInHttpsServer::Action::Answer, 200, "application/json",
                                     QJsonDocument(reply).toJson(QJsonDocument::Compact));
}
