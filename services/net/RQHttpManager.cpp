/*
 * Issues the application's HTTP requests on the Qt network stack and reduces each finished reply
 * to an Outcome that picks one callback. Static settings (request and response encoding, time-out,
 * extra headers and a test time-out scale) are shared by all calls and read when a request is
 * issued, so a setter affects later requests only. Each request method checks the URL with
 * failEarly, lets prepare add the common headers, time-out and TLS configuration, and then, when
 * the reply finishes, runs evaluate, logs, and calls success or failure. GET, POST and uploads
 * share one lazily created client, while kx_POST creates and disposes of a client per call.
 */
#include "services/net/RQHttpManager.h"

#include "platform/foundation/FoundationText.h"
#include "platform/foundation/UserDefaults.h"
#include "services/net/RQTlsPolicy.h"
#include "services/support/RQVexoLogManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimer>
#include <QUrlQuery>

#include <cmath>
#include <memory>

Q_LOGGING_CATEGORY(lcRQHttpManager, "vexo.net.http")

unsigned RQHttpManager::s_requestMode = RQHttpManager::JSONRequest;
// Read by GET, POST and uploads; kx_POST and POSTBODY decode JSON regardless.
unsigned RQHttpManager::s_responseMode = RQHttpManager::JSONResponse;
// Used by GET, POST and uploads only; kx_POST and POSTBODY use their own fixed time-outs.
double RQHttpManager::s_timeoutSeconds = 30.0;
double RQHttpManager::s_timeoutScale = 1.0;
// GET and POST add these after prepare's headers, so an entry with the same name as a common
// header replaces it.
RQHttpManager::HeaderList RQHttpManager::s_encoderHeaders;

// When received is false, error is set; url stays empty when no HTTP status arrived.
struct RQHttpManager::Outcome
{
    bool received = false; // status 2xx, content type accepted, body decoded
    QVariant reply;        // the decoded body when there is one (also for a refused status)
    bool parsed = false;   // the body decoded (JSON parsed, or raw bytes)
    RQError error;
    QString url;
};

namespace {

// Fixed time-outs of kx_POST and POSTBODY, still multiplied by s_timeoutScale.
constexpr double kxTimeoutSeconds = 30.0;
constexpr double postBodyTimeoutSeconds = 60.0;

QByteArray compactJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Flattens a JSON value to text for query strings, form bodies and multipart fields: true becomes
// "1", 3.0 becomes "3", 2.5 stays "2.5", objects and arrays become compact JSON, and null gives an
// empty text.
QString queryValue(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (value.isDouble()) {
        // toInteger returns the default 0 for a value with a fraction, so for 2.5 the comparison 0
        // == 2.5 fails and the full double is printed.
        const qint64 whole = value.toInteger(0);
        return double(whole) == value.toDouble() ? QString::number(whole) : QString::number(value.toDouble());
    }
    if (value.isObject() || value.isArray())
        return QString::fromUtf8(value.isObject()
                                     ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)
                                     : QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return QString();
}

// Percent-encoded "key=value&..." in key order.
QByteArray formEncode(const QJsonObject& parameters)
{
    QByteArray out;
    // QJsonObject iterates its keys in sorted order, so {"b":true,"a":"x y"} encodes as
    // "a=x%20y&b=1".
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        if (!out.isEmpty())
            out.append('&');
        out.append(QUrl::toPercentEncoding(it.key()));
        out.append('=');
        out.append(QUrl::toPercentEncoding(queryValue(it.value())));
    }
    return out;
}

// Runs `work` on the main thread after the current handler returns.
void queueOnMain(std::function<void()> work)
{
    // A zero-delay timer on the application object, so the calling function returns before work
    // runs; a QCoreApplication must exist.
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(work));
}

} // namespace

void RQHttpManager::setRequestSerializer(unsigned mode)
{
    s_requestMode = mode == FormRequest ? FormRequest : JSONRequest;
}

void RQHttpManager::setResponseSerializer(unsigned mode)
{
    s_responseMode = mode == RawResponse ? RawResponse : JSONResponse;
}

void RQHttpManager::setRequestTimeoutInterval(double seconds)
{
    s_timeoutSeconds = seconds;
}

void RQHttpManager::setRequestSerializerWithKey(const QString& name, const QString& value)
{
    // Names match case-insensitively and the first match is replaced in place, keeping the
    // original order; a new name goes to the end.
    for (auto& entry : s_encoderHeaders) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            return;
        }
    }
    s_encoderHeaders.append({name, value});
}

void RQHttpManager::setTimeoutScaleForTesting(double factor)
{
    // Zero or negative factors fall back to 1, so the scale itself is never zero or negative.
    s_timeoutScale = factor > 0 ? factor : 1.0;
}

// Keeps the kernel's major and minor numbers: "6" becomes "6.0", and a kernel text that does not
// start with a digit is used whole.
QString RQHttpManager::userAgentFor(const QString& name, const QString& version, const QString& kernel)
{
    // "6.1.0-18-amd64" -> "6.1".
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^(\\d+)(?:\\.(\\d+))?")).match(kernel);
    QString release = kernel;
    if (match.hasMatch())
        release = match.captured(1) + QLatin1Char('.') +
                  (match.captured(2).isEmpty() ? QStringLiteral("0") : match.captured(2));
    return QStringLiteral("%1/%2 (Linux %3)").arg(name, version, release);
}

QString RQHttpManager::userAgent()
{
    // Falls back to the executable's file name and to the build's version macro when the
    // application has not set these.
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral(VEXO_VERSION);
    return userAgentFor(name, version, QSysInfo::kernelVersion());
}

QString RQHttpManager::acceptLanguage(const QStringList& languages)
{
    QStringList parts;
    for (qsizetype i = 0; i < languages.size() && i < 6; ++i) {
        // Weights fall by 0.1 from 1 and %0.1g prints them without trailing zeros, so the sixth
        // and last language kept gets q=0.5; later entries are dropped.
        const double q = 1.0 - 0.1 * double(i);
        parts.append(languages.at(i) + QString::asprintf(";q=%0.1g", q));
    }
    return parts.join(QStringLiteral(", "));
}

bool RQHttpManager::acceptsContentType(const QByteArray& contentType, bool formEncodedReplies)
{
    static const QStringList accepted = {QStringLiteral("application/json"), QStringLiteral("text/json"),
                                         QStringLiteral("text/javascript"), QStringLiteral("text/html"),
                                         QStringLiteral("text/plain")};
    const QString full = QString::fromLatin1(contentType).trimmed();
    // Only the trimmed media type before any ';' is matched, lowercased, so "Application/JSON;
    // charset=utf-8" is accepted.
    const QString mime = full.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (accepted.contains(mime))
        return true;
    // With form replies allowed, only that exact text with its UTF-8 charset passes (case
    // ignored); the bare form type without a charset is refused.
    if (formEncodedReplies) {
        static const QString form = QStringLiteral("application/x-www-form-urlencoded; charset=UTF-8");
        return full.compare(form, Qt::CaseInsensitive) == 0;
    }
    return false;
}

QNetworkAccessManager* RQHttpManager::sharedManager()
{
    static QPointer<QNetworkAccessManager> shared;
    // A guarded pointer, so a client that has been deleted is created anew rather than reused.
    if (!shared) {
        shared = new QNetworkAccessManager(QCoreApplication::instance());
        shared->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    return shared;
}

void RQHttpManager::prepare(QNetworkRequest& request, double timeoutSeconds)
{
    request.setRawHeader("User-Agent", userAgent().toUtf8());
    request.setRawHeader("Accept-Language",
                         acceptLanguage(UserDefaults::systemPreferredLanguages()).toUtf8());
    // Milliseconds after scaling: 30 s at scale 1 gives 30000, and at 0.01 gives 300. Qt aborts
    // the transfer when no data moves for this long, and evaluate reports that as a time-out.
    request.setTransferTimeout(int(std::lround(timeoutSeconds * s_timeoutScale * 1000.0)));
    request.setSslConfiguration(RQTlsPolicy::configuration());
}

bool RQHttpManager::failEarly(const QString& url, const std::function<void(const RQError&)>& fail)
{
    const QUrl parsed(url);
    // A URL that does not parse or has no host, such as one built from an empty host setting, is
    // refused before any network work.
    if (parsed.isValid() && !parsed.host().isEmpty())
        return false;
    const RQError error(
        RQError::Domain::Settings, 0,
        QStringLiteral("The request URL \"%1\" has no host; set the host in the service settings").arg(url));
    qCWarning(lcRQHttpManager).noquote() << "error =" << error.description();
    // Queued so the failure arrives after the request method has returned nullptr, as asynchronous
    // callers expect.
    queueOnMain([fail, error]() { fail(error); });
    return true;
}

RQHttpManager::Outcome RQHttpManager::evaluate(QNetworkReply* reply, ResponseMode mode,
                                               bool formEncodedReplies)
{
    Outcome outcome;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    const QNetworkReply::NetworkError networkError = reply->error();
    // A status of 0 means no HTTP response was read at all.
    const bool gotStatus = status > 0;
    // The URL of the reply, which a request that got no response at all (a refused
    // connection, a failed handshake) does not have.
    if (gotStatus)
        outcome.url = reply->url().toString();
    // Connection, TLS, time-out and proxy failures (codes below 200) lose the reply even
    // when a status line arrived; Qt reports 4xx and 5xx statuses as errors too, and
    // those still carry a reply body.
    if (!gotStatus || (networkError != QNetworkReply::NoError && int(networkError) < 200)) {
        // Cancellation and time-out share one text, because Qt reports a transfer time-out as a
        // canceled operation.
        outcome.error = RQError(RQError::Domain::Transport, int(networkError),
                                networkError == QNetworkReply::OperationCanceledError ||
                                        networkError == QNetworkReply::TimeoutError
                                    ? QStringLiteral("The request timed out.")
                                    : reply->errorString());
        return outcome;
    }
    const bool statusOk = status >= 200 && status <= 299;
    const QByteArray contentType = reply->rawHeader("Content-Type");
    // Raw mode skips the content-type check and keeps the bytes, even for a refused status.
    if (mode == RawResponse) {
        outcome.reply = body;
        outcome.parsed = true;
    } else {
        // A body of a single space counts as empty, and an empty body with no Content-Type is
        // accepted, leaving reply an invalid QVariant.
        const bool blank = body.isEmpty() || body == " ";
        const bool typeOk =
            acceptsContentType(contentType, formEncodedReplies) || (contentType.isEmpty() && blank);
        if (!typeOk) {
            outcome.error = RQError(RQError::Domain::Transport, status,
                                    QStringLiteral("Request failed: unacceptable content-type: %1")
                                        .arg(contentType.isEmpty() ? QStringLiteral("(none)")
                                                                   : QString::fromLatin1(contentType)));
            return outcome;
        }
        if (blank) {
            outcome.parsed = true;
        } else {
            QJsonParseError parseError;
            const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
            // A body that fails to parse ends here with a Decoding error before the status is
            // looked at, so a 500 with an HTML page reports the parse failure.
            if (parseError.error != QJsonParseError::NoError) {
                outcome.error =
                    RQError(RQError::Domain::Decoding, 3840,
                            QStringLiteral("The reply is not valid JSON: %1").arg(parseError.errorString()));
                return outcome;
            }
            outcome.reply = document.isObject() ? QVariant(document.object().toVariantMap())
                                                : QVariant(document.array().toVariantList());
            outcome.parsed = true;
        }
    }
    // Reached with the decoded body still in reply, so a 404 keeps its JSON for callers that read
    // it, while received stays false; the message reads like "Request failed: Not Found (404)".
    if (!statusOk) {
        outcome.error =
            RQError(RQError::Domain::Transport, status,
                    QStringLiteral("Request failed: %1 (%2)")
                        .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                        .arg(status));
        return outcome;
    }
    outcome.received = true;
    return outcome;
}

// Text for log lines: maps and lists as compact JSON, bytes only as their length, and errors by
// their description.
QString RQHttpManager::describe(const QVariant& reply)
{
    if (!reply.isValid())
        return QStringLiteral("(null)");
    if (reply.metaType() == QMetaType::fromType<QVariantMap>())
        return QString::fromUtf8(compactJson(QJsonObject::fromVariantMap(reply.toMap())));
    if (reply.metaType() == QMetaType::fromType<QVariantList>())
        return QString::fromUtf8(
            QJsonDocument(QJsonArray::fromVariantList(reply.toList())).toJson(QJsonDocument::Compact));
    if (reply.metaType() == QMetaType::fromType<QByteArray>())
        return QStringLiteral("{length = %1}").arg(reply.toByteArray().size());
    if (reply.metaType() == QMetaType::fromType<RQError>())
        return reply.value<RQError>().description();
    return FoundationText::describe(reply);
}

QNetworkReply* RQHttpManager::send(QNetworkAccessManager* manager, const QNetworkRequest& request,
                                   const QByteArray& body)
{
    // Qt gives every POST without a Content-Type "application/x-www-form-urlencoded";
    // the same method sent as a custom verb goes out without one.
    if (request.rawHeader("Content-Type").isEmpty())
        return manager->sendCustomRequest(request, "POST", body);
    // POST and POSTBODY both go through here; a POST without parameters, or a POSTBODY whose
    // headers give no Content-Type, takes the custom-verb path.
    return manager->post(request, body);
}

QNetworkReply* RQHttpManager::GET(const QString& url, const std::optional<QJsonObject>& parameters,
                                  SuccessCallback success, FailureCallback failure)
{
    // Returns nullptr when refused; failure still runs once, queued.
    if (failEarly(url, failure))
        return nullptr;
    QUrl target(url);
    if (parameters && !parameters->isEmpty()) {
        // Starts from the URL's own query, so parameters are appended to any query it already has.
        QUrlQuery query(target);
        for (auto it = parameters->begin(); it != parameters->end(); ++it)
            query.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(it.key())),
                               QString::fromUtf8(QUrl::toPercentEncoding(queryValue(it.value()))));
        target.setQuery(query);
    }
    QNetworkRequest request(target);
    prepare(request, s_timeoutSeconds);
    for (const auto& header : s_encoderHeaders)
        request.setRawHeader(header.first.toUtf8(), header.second.toUtf8());
    // Captured now, so a later setResponseSerializer call does not change how this reply is
    // decoded.
    const auto mode = ResponseMode(s_responseMode);
    QNetworkReply* reply = sharedManager()->get(request);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, mode, success, failure]() {
        // deleteLater only defers deletion to the event loop, so evaluate can still read the reply
        // below.
        reply->deleteLater();
        const Outcome outcome = evaluate(reply, mode, false);
        if (outcome.received) {
            qCDebug(lcRQHttpManager).noquote() << QStringLiteral("-url333-%1----responseObject = %2")
                                                      .arg(outcome.url, describe(outcome.reply));
            success(outcome.reply);
        } else {
            qCWarning(lcRQHttpManager).noquote() << "error =" << outcome.error.description();
            failure(outcome.error);
        }
    });
    return reply;
}

QNetworkReply* RQHttpManager::POST(const QString& url, const std::optional<QJsonObject>& parameters,
                                   SuccessCallback success, FailureCallback failure)
{
    // The wrapper also writes the refusal to the application log, with an empty URL because none
    // was reached.
    if (failEarly(url, [failure](const RQError& error) {
            RQVexoLogManager::setLogWithLog(
                QStringLiteral("POST---%1---error-%2----").arg(QString(), error.description()));
            failure(error);
        }))
        return nullptr;
    QNetworkRequest request{QUrl(url)};
    prepare(request, s_timeoutSeconds);
    for (const auto& header : s_encoderHeaders)
        request.setRawHeader(header.first.toUtf8(), header.second.toUtf8());
    QByteArray body;
    // Without parameters the body stays empty and untyped.
    if (parameters) {
        if (s_requestMode == FormRequest) {
            body = formEncode(*parameters);
            request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
        } else {
            body = compactJson(*parameters);
            request.setRawHeader("Content-Type", "application/json");
        }
    }
    const auto mode = ResponseMode(s_responseMode);
    QNetworkReply* reply = send(sharedManager(), request, body);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, mode, success, failure]() {
        reply->deleteLater();
        const Outcome outcome = evaluate(reply, mode, false);
        if (outcome.received) {
            qCDebug(lcRQHttpManager).noquote() << QStringLiteral("---url222-%1---responseObject = %2")
                                                      .arg(outcome.url, describe(outcome.reply));
            success(outcome.reply);
        } else {
            qCWarning(lcRQHttpManager).noquote() << "error =" << outcome.error.description();
            RQVexoLogManager::setLogWithLog(
                QStringLiteral("POST---%1---error-%2----").arg(outcome.url, outcome.error.description()));
            failure(outcome.error);
        }
    });
    return reply;
}

QNetworkReply* RQHttpManager::kx_POST(const QString& url, const std::optional<QJsonObject>& parameters,
                                      SuccessCallback success, FailureCallback failure)
{
    if (failEarly(url, [failure](const RQError& error) {
            RQVexoLogManager::setLogWithLog(
                QStringLiteral("kx_POST---%1---error-%2----").arg(QString(), error.description()));
            failure(error);
        }))
        return nullptr;
    // A client of its own for this request only.
    auto* manager = new QNetworkAccessManager(QCoreApplication::instance());
    manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkRequest request{QUrl(url)};
    // Uses the fixed 30 s rather than s_timeoutSeconds, and adds neither the encoder headers nor
    // the serializer modes.
    prepare(request, kxTimeoutSeconds);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Content-Type", "application/json;charset=utf-8");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Missing parameters are sent as an empty object, "{}".
    const QByteArray body = compactJson(parameters.value_or(QJsonObject()));
    QNetworkReply* reply = manager->post(request, body);
    // The manager is the connection's context, so the handler lives as long as the per-call
    // client.
    QObject::connect(reply, &QNetworkReply::finished, manager, [manager, reply, success, failure]() {
        reply->deleteLater();
        manager->deleteLater();
        const Outcome outcome = evaluate(reply, JSONResponse, false);
        if (outcome.received) {
            const QString text = describe(outcome.reply);
            qCDebug(lcRQHttpManager).noquote()
                << QStringLiteral("---url111-%1---responseObject = %2").arg(outcome.url, text);
            // Unlike POST, successful replies are written to the application log as well.
            RQVexoLogManager::setLogWithLog(
                QStringLiteral("kx_POST---%1---responseObject-%2----").arg(outcome.url, text));
            success(outcome.reply);
        } else {
            qCWarning(lcRQHttpManager).noquote() << "error =" << outcome.error.description();
            RQVexoLogManager::setLogWithLog(
                QStringLiteral("kx_POST---%1---error-%2----").arg(outcome.url, outcome.error.description()));
            failure(outcome.error);
        }
    });
    return reply;
}

QNetworkReply* RQHttpManager::POSTBODY(const QString& url, const QByteArray& paramdata,
                                       const HeaderList& header, ReplyCallback success, ReplyCallback failure)
{
    // Logs every outcome, success or failure, to the debug category and the application log; a
    // null error prints as (null).
    auto logOutcome = [](const QString& replyUrl, const QVariant& decoded, const RQError& error) {
        const QString errorText = error.isNull() ? QStringLiteral("(null)") : error.description();
        qCDebug(lcRQHttpManager).noquote()
            << QStringLiteral("POSTBODY responseObject = %1 error = %2").arg(describe(decoded), errorText);
        RQVexoLogManager::setLogWithLog(QStringLiteral("POSTBODY---%1---responseObject-%2---error-%3---")
                                            .arg(replyUrl, describe(decoded), errorText));
    };
    // Refusals are logged with an empty URL and reply, then handed to failure wrapped in a
    // QVariant.
    if (failEarly(url, [logOutcome, failure](const RQError& error) {
            logOutcome(QString(), QVariant(), error);
            failure(QVariant::fromValue(error));
        }))
        return nullptr;
    QNetworkRequest request{QUrl(url)};
    // A 60 s time-out and only the caller's headers; the shared encoder headers are not added.
    prepare(request, postBodyTimeoutSeconds);
    for (const auto& entry : header)
        request.setRawHeader(entry.first.toUtf8(), entry.second.toUtf8());
    // paramdata goes out as given, with whatever Content-Type the caller's headers set.
    QNetworkReply* reply = send(sharedManager(), request, paramdata);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, logOutcome, success, failure]() {
        reply->deleteLater();
        // The only caller that accepts form-encoded replies, and then only when their Content-Type
        // is exactly the form type with the UTF-8 charset.
        const Outcome outcome = evaluate(reply, JSONResponse, true);
        logOutcome(outcome.url, outcome.reply, outcome.error);
        if (!outcome.parsed) {
            // No reply at all, a time-out, or a body that does not parse.
            failure(QVariant::fromValue(outcome.error));
            return;
        }
        // The reply's code decides the callback: {"code":0}, or no code at all, goes to success,
        // while {"code":401} goes to failure with the whole reply. A list reply or an empty body
        // has no code and succeeds.
        qint64 code = 0;
        if (outcome.reply.metaType() == QMetaType::fromType<QVariantMap>()) {
            const QVariant member = outcome.reply.toMap().value(QStringLiteral("code"));
            if (member.metaType() == QMetaType::fromType<QString>())
                code = FoundationText::integerValue(member.toString());
            else if (member.canConvert<qint64>())
                code = member.toLongLong();
        }
        if (code != 0)
            failure(outcome.reply);
        else
            success(outcome.reply);
    });
    return reply;
}

QNetworkReply* RQHttpManager::uploadFileWithURL(const QString& url, const QJsonObject& parameters,
                                                const QList<UploadFile>& files, ProgressCallback progress,
                                                SuccessCallback success, FailureCallback failure)
{
    if (failEarly(url, failure))
        return nullptr;
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // Parameters come first as plain text fields via queryValue, then one part per file.
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition",
                          QStringLiteral("form-data; name=\"%1\"").arg(it.key()).toUtf8());
        part.setBody(queryValue(it.value()).toUtf8());
        multipart->append(part);
    }
    for (const UploadFile& file : files) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                                                     .arg(file.fieldName, file.fileName)
                                                     .toUtf8());
        // Files without a MIME type are sent as application/octet-stream.
        part.setRawHeader("Content-Type", file.mimeType.isEmpty() ? QByteArray("application/octet-stream")
                                                                  : file.mimeType.toUtf8());
        part.setBody(file.data);
        multipart->append(part);
    }
    QNetworkRequest request{QUrl(url)};
    prepare(request, s_timeoutSeconds);
    const auto mode = ResponseMode(s_responseMode);
    // Qt supplies the multipart Content-Type with its boundary; the shared encoder headers are not
    // added.
    QNetworkReply* reply = sharedManager()->post(request, multipart);
    // The multipart must live until the upload ends, and parenting it to the reply deletes it
    // along with the reply.
    multipart->setParent(reply);
    // Reports bytes sent and the total through the reply's uploadProgress signal.
    if (progress)
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply, progress);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, mode, success, failure]() {
        reply->deleteLater();
        const Outcome outcome = evaluate(reply, mode, false);
        if (outcome.received) {
            success(outcome.reply);
        } else {
            qCWarning(lcRQHttpManager).noquote() << "error =" << outcome.error.description();
            failure(outcome.error);
        }
    });
    return reply;
}
