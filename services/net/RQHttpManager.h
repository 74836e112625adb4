#pragma once

#include "services/net/RQError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// The one place where the application issues HTTP requests. Class-level operations only:
// GET and POST on one shared client, a POST for the KX services on a client of its own
// per call, and a POST of raw body bytes whose success is judged by the reply's "code".
//
// Every request carries User-Agent "vexo-mouse/<version> (Linux <major.minor>)" and an
// Accept-Language built from the user's preferred languages. Certificates are checked
// by the application's one TLS policy (RQTlsPolicy).
//
// Callbacks run on the main thread; exactly one of a request's two callbacks is called,
// once. A URL without a host fails at once (queued) through the failure path.
class RQHttpManager
{
public:
    // Decoded reply: QVariantMap / QVariantList for JSON (an invalid QVariant for an
    // empty JSON body), QByteArray for raw decoding.
    using SuccessCallback = std::function<void(const QVariant& reply)>;
    using FailureCallback = std::function<void(const RQError& error)>;
    // POSTBODY failure: the decoded reply whose "code" is non-zero, or an RQError in
    // the QVariant for a transfer that failed or a reply that does not parse.
    using ReplyCallback = std::function<void(const QVariant& reply)>;
    using HeaderList = QList<QPair<QString, QString>>;

    enum ResponseMode : unsigned { JSONResponse = 0, RawResponse = 1 };
    enum RequestMode : unsigned { JSONRequest = 0, FormRequest = 1 };

    static void setRequestSerializer(unsigned mode);
    static void setResponseSerializer(unsigned mode);
    static void setRequestTimeoutInterval(double seconds);
    // Sets a header of the shared client's request encoder.
    static void setRequestSerializerWithKey(const QString& name, const QString& value);

    static QNetworkReply* GET(const QString& url, const std::optional<QJsonObject>& parameters,
                              SuccessCallback success, FailureCallback failure);
    static QNetworkReply* POST(const QString& url, const std::optional<QJsonObject>& parameters,
                               SuccessCallback success, FailureCallback failure);
    static QNetworkReply* kx_POST(const QString& url, const std::optional<QJsonObject>& parameters,
                                  SuccessCallback success, FailureCallback failure);
    static QNetworkReply* POSTBODY(const QString& url, const QByteArray& paramdata, const HeaderList& header,
                                   ReplyCallback success, ReplyCallback failure);

    // One file part of a multipart upload.
    struct UploadFile
    {
        QString fieldName;
        QString fileName;
        QString mimeType;
        QByteArray data;
    };
    using ProgressCallback = std::function<void(qint64 sent, qint64 total)>;
    static QNetworkReply* uploadFileWithURL(const QString& url, const QJsonObject& parameters,
                                            const QList<UploadFile>& files, ProgressCallback progress,
                                            SuccessCallback success, FailureCallback failure);

    // "vexo-mouse/1.0.0 (Linux 6.1)".
    static QString userAgent();
    static QString userAgentFor(const QString& name, const QString& version, const QString& kernel);
    // "en-GB;q=1, zh-Hans-CN;q=0.9", at most six languages.
    static QString acceptLanguage(const QStringList& languages);
    // Whether a reply's Content-Type header is accepted by JSON decoding.
    static bool acceptsContentType(const QByteArray& contentType, bool formEncodedReplies);

    // Multiplies every time-out (30 s, 60 s and the shared client's) by `factor`, so tests
    // of stalled servers need not wait; 1 restores them.
    static void setTimeoutScaleForTesting(double factor);

private:
    struct Outcome;
    static QNetworkAccessManager* sharedManager();
    static QNetworkReply* send(QNetworkAccessManager* manager, const QNetworkRequest& request,
                               const QByteArray& body);
    static void prepare(QNetworkRequest& request, double timeoutSeconds);
    static Outcome evaluate(QNetworkReply* reply, ResponseMode mode, bool formEncodedReplies);
    static bool failEarly(const QString& url, const std::function<void(const RQError&)>& fail);
    static QString describe(const QVariant& reply);

    static unsigned s_requestMode;
    static unsigned s_responseMode;
    static double s_timeoutSeconds;
    static double s_timeoutScale;
    static HeaderList s_encoderHeaders;
};
