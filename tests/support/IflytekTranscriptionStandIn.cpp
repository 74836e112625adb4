#include "support/IflytekTranscriptionStandIn.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>

namespace {

StandInHttpsServer::Expectation base(const QByteArray& operation)
{
    StandInHttpsServer::Expectation e;
    e.method = "POST";
    e.target = "/api/" + operation;
    e.headers = {{"Content-Type", "application/json"}};
    e.absent = {"Authorization", "Cookie"};
    return e;
}

// Returns the parse error or a complaint about pretty-printing; the object is filled before the
// compactness check.
QStringList compactObject(const QByteArray& body, QJsonObject* object)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (!doc.isObject())
        return {QStringLiteral("body is not a JSON object: %1").arg(error.errorString())};
    *object = doc.object();
    // Any newline, or any space after a colon or a comma, means the body was not serialized
    // compactly.
    if (body.contains('\n') || body.contains("\": ") || body.contains(", \""))
        return {QStringLiteral("body is not compact JSON")};
    return {};
}

} // namespace

StandInHttpsServer::Expectation IflytekTranscriptionStandIn::prepare(const QString& appId,
                                                                     const QString& secretKey,
                                                                     const QJsonObject& options)
{
    StandInHttpsServer::Expectation e = base("prepare");
    // The check captures the arguments by value, so it outlives this call.
    e.check = [=](const StandInHttpsServer::Request& request) {
        QJsonObject body;
        QStringList v = compactObject(request.body, &body);
        if (!v.isEmpty())
            return v;
        // QJsonObject keys come sorted, so after sorting the two lists match only when the body
        // holds exactly the option members plus the six fixed ones.
        QStringList expectedKeys = options.keys();
        expectedKeys << QStringLiteral("app_id") << QStringLiteral("ts") << QStringLiteral("signa")
                     << QStringLiteral("file_len") << QStringLiteral("file_name")
                     << QStringLiteral("slice_num");
        expectedKeys.sort();
        if (body.keys() != expectedKeys)
            v << QStringLiteral("prepare members %1, expected %2")
                     .arg(body.keys().join(u','), expectedKeys.join(u','));
        for (auto it = options.begin(); it != options.end(); ++it) {
            if (body.value(it.key()) != it.value())
                v << QStringLiteral("prepare member %1 changed").arg(it.key());
        }
        if (body.value(QStringLiteral("app_id")) != appId)
            v << QStringLiteral("prepare app_id");
        // file_len must be this string, not a number, while slice_num must be a JSON number.
        if (body.value(QStringLiteral("file_len")) != QStringLiteral("160044") ||
            body.value(QStringLiteral("file_name")) != QStringLiteral("test_audio.wav"))
            v << QStringLiteral("prepare announces another file");
        if (!body.value(QStringLiteral("slice_num")).isDouble() ||
            body.value(QStringLiteral("slice_num")).toInt() != 1)
            v << QStringLiteral("prepare slice_num is not the number 1");
        const QString ts = body.value(QStringLiteral("ts")).toString();
        // Formatting the number back must give the same text, which rejects leading zeros, signs
        // and spaces; the value must also lie within two seconds of now.
        if (QString::number(ts.toLongLong()) != ts ||
            qAbs(ts.toLongLong() - QDateTime::currentSecsSinceEpoch()) > 2)
            v << QStringLiteral("prepare ts \"%1\" is not the time now in seconds").arg(ts);
        // The signature is the hex MD5 of app_id followed by ts, put through HMAC-SHA1 keyed with
        // the secret key and Base64-encoded.
        const QByteArray md5 =
            QCryptographicHash::hash((appId + ts).toUtf8(), QCryptographicHash::Md5).toHex();
        const QByteArray signa =
            QMessageAuthenticationCode::hash(md5, secretKey.toUtf8(), QCryptographicHash::Sha1).toBase64();
        if (body.value(QStringLiteral("signa")).toString().toLatin1() != signa)
            v << QStringLiteral("prepare signa does not verify");
        return v;
    };
    return e;
}

StandInHttpsServer::Expectation IflytekTranscriptionStandIn::step(const QByteArray& operation,
                                                                  const QJsonObject& expected)
{
    StandInHttpsServer::Expectation e = base(operation);
    e.check = [=](const StandInHttpsServer::Request& request) {
        QJsonObject body;
        QStringList v = compactObject(request.body, &body);
        // The body is compared only if it parsed compactly, and then it must equal `expected`
        // member for member.
        if (v.isEmpty() && body != expected)
            v << QStringLiteral("%1 body %2")
                     .arg(QString::fromLatin1(operation), QString::fromUtf8(request.body));
        return v;
    };
    return e;
}

StandInHttpsServer::Reply IflytekTranscriptionStandIn::reply(int errNo, const QString& data)
{
    // A nonzero errNo gives ok -1 and failed "failed"; zero gives ok 0 and a null failed. The HTTP
    // status stays 200 either way.
    const QJsonObject body{
        {QStringLiteral("ok"), errNo == 0 ? 0 : -1},
        {QStringLiteral("err_no"), errNo},
        {QStringLiteral("failed"), errNo == 0 ? QJsonValue() : QJsonValue(QStringLiteral("failed"))},
        {QStringLiteral("data"), data}};
    return StandInHttpsServer::Reply(StandInHttpsServer::Action::Answer, 200, "application/json",
                                     QJsonDocument(body).toJson(QJsonDocument::Compact));
}
