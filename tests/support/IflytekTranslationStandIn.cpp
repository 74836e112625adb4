#include "support/IflytekTranslationStandIn.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QTimeZone>

StandInHttpsServer::Expectation IflytekTranslationStandIn::expectation(const QString& apiKey,
                                                                       const QString& apiSecret,
                                                                       const QJsonObject& param)
{
    StandInHttpsServer::Expectation e;
    e.method = "POST";
    e.target = "/v2/ots";
    e.headers = {{"Content-Type", "application/json"}};
    e.absent = {"Cookie", "Accept"};
    // The key, secret and expected body are captured by value, so the check outlives the caller's
    // arguments; an empty returned list means the request passed.
    e.check = [=](const StandInHttpsServer::Request& request) {
        QStringList v;
        for (const QByteArray& name :
             {QByteArray("Host"), QByteArray("Date"), QByteArray("Digest"), QByteArray("Authorization")}) {
            // Header names are compared case-insensitively, so "digest" and "Digest" sent together
            // count as two and are reported.
            int count = 0;
            for (const auto& header : request.headers)
                count += header.first.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
            if (count != 1)
                v << QStringLiteral("header %1 sent %2 times").arg(QString::fromLatin1(name)).arg(count);
        }

        // Digest over exactly the bytes received.
        const QByteArray digest =
            "SHA-256=" + QCryptographicHash::hash(request.body, QCryptographicHash::Sha256).toBase64();
        if (request.header("Digest") != digest)
            v << QStringLiteral("Digest \"%1\" is not that of the body received")
                     .arg(QString::fromLatin1(request.header("Digest")));

        const QByteArray date = request.header("Date");
        static const QRegularExpression form(QStringLiteral(
            "^(Mon|Tue|Wed|Thu|Fri|Sat|Sun),\\d\\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
            "\\d{4} \\d\\d:\\d\\d:\\d\\d GMT$"));
        if (!form.match(QString::fromLatin1(date)).hasMatch()) {
            v << QStringLiteral("Date \"%1\" is not of the form \"Tue,05 Mar 2024 09:04:05 GMT\"")
                     .arg(QString::fromLatin1(date));
        } else {
            // The English locale makes the day and month names parse the same on any system
            // locale; chopped(4) drops the trailing " GMT", for which the format has no field.
            QDateTime sent = QLocale(QLocale::English, QLocale::UnitedStates)
                                 .toDateTime(QString::fromLatin1(date).chopped(4),
                                             QStringLiteral("ddd,dd MMM yyyy HH:mm:ss"));
            // The parsed time carries no zone, so it is marked as UTC before it is compared with
            // the current UTC time; a minute either way is accepted.
            sent.setTimeSpec(Qt::UTC);
            if (!sent.isValid() || qAbs(sent.secsTo(QDateTime::currentDateTimeUtc())) > 60)
                v << QStringLiteral("Date \"%1\" is not the time now").arg(QString::fromLatin1(date));
        }

        // Authorization: the four fields in this order, in the clear.
        static const QRegularExpression authorization(QStringLiteral(
            "^api_key=\"([^\"]*)\", algorithm=\"hmac-sha256\", headers=\"host date request-line digest\", "
            "signature=\"([^\"]*)\"$"));
        const QRegularExpressionMatch fields =
            authorization.match(QString::fromLatin1(request.header("Authorization")));
        if (!fields.hasMatch()) {
            v << QStringLiteral(
                "Authorization is not api_key, algorithm, headers and signature in the clear");
        } else {
            if (fields.captured(1) != apiKey)
                v << QStringLiteral("Authorization names another api_key");
            // The signed text is rebuilt from the Host, Date and Digest as received, joined by
            // newlines around the fixed request line, so a signature over other values fails even
            // when each header looks right.
            const QByteArray signing = "host: " + request.header("Host") + "\ndate: " + date +
                                       "\nPOST /v2/ots HTTP/1.1\ndigest: " + request.header("Digest");
            const QByteArray signature =
                QMessageAuthenticationCode::hash(signing, apiSecret.toUtf8(), QCryptographicHash::Sha256)
                    .toBase64();
            if (fields.captured(2).toLatin1() != signature)
                v << QStringLiteral("signature does not verify");
        }

        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
        // QJsonObject equality ignores member order, so only the set of members and their values
        // must match.
        if (!doc.isObject())
            v << QStringLiteral("body is not a JSON object: %1").arg(error.errorString());
        else if (doc.object() != param)
            v << QStringLiteral("body %1").arg(QString::fromUtf8(request.body));
        // A plain byte test: indented output has newlines, and spaced output puts a space after a
        // colon or a comma.
        if (request.body.contains('\n') || request.body.contains("\": ") || request.body.contains(", \""))
            v << QStringLiteral("body is not compact JSON");
        return v;
    };
    return e;
}

// The body nests app_id under common, the languages under business and the text under data; the
// text is Base64 of its UTF-8 bytes, so "hi" becomes "aGk=".
QJsonObject IflytekTranslationStandIn::param(const QString& appId, const QString& from, const QString& to,
                                             const QString& text)
{
    return {
        {QStringLiteral("common"), QJsonObject{{QStringLiteral("app_id"), appId}}},
        {QStringLiteral("business"), QJsonObject{{QStringLiteral("from"), from}, {QStringLiteral("to"), to}}},
        {QStringLiteral("data"),
         QJsonObject{{QStringLiteral("text"), QString::fromLatin1(text.toUtf8().toBase64())}}}};
}

// The language pair and the sid are fixed whatever the arguments; only src and dst vary, inside
// data.result.trans_result.
QJsonObject IflytekTranslationStandIn::result(const QString& src, const QString& dst)
{
    const QJsonObject detail{{QStringLiteral("src"), src}, {QStringLiteral("dst"), dst}};
    const QJsonObject result{{QStringLiteral("from"), QStringLiteral("cn")},
                             {QStringLiteral("to"), QStringLiteral("en")},
                             {QStringLiteral("trans_result"), detail}};
    return {{QStringLiteral("code"), 0},
            {QStringLiteral("message"), QStringLiteral("success")},
            {QStringLiteral("sid"), QStringLiteral("its000a1b2c@dx18f")},
            {QStringLiteral("data"), QJsonObject{{QStringLiteral("result"), result}}}};
}

StandInHttpsServer::Reply IflytekTranslationStandIn::reply(const QJsonObject& body)
{
    // Answers with status 200 and the body serialized compactly.
    return StandInHttpsServer::Reply(StandInHttpsServer::Action::Answer, 200, "application/json",
                                     QJsonDocument(body).toJson(QJsonDocument::Compact));
}
