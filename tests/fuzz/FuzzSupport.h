#pragma once

// Shared pieces of the libFuzzer targets: quiet Qt logging, a private home, the reply
// decoding of the HTTP client, and the checks every decoded record must pass.

#include "services/net/JSONRecord.h"

#include <QByteArray>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <unistd.h>

namespace FuzzSupport {

// A property that does not hold: reported like a crash, with the input kept by libFuzzer.
[[noreturn]] inline void fail(const char* what, const QString& detail = QString())
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    if (!detail.isEmpty())
        std::fprintf(stderr, "  %s\n", detail.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

inline void require(bool condition, const char* what, const QString& detail = QString())
{
    if (!condition)
        fail(what, detail);
}

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The input read as UTF-8 text, as a socket's text message or a text file arrives.
inline QString text(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Every target runs in a home of its own, so that what the code under test writes (the
// in-app log, container folders) stays there, and with Qt's log lines dropped (a fatal
// message still ends the process).
inline void init()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "qFatal: %s\n", message.toUtf8().constData());
            std::abort();
        }
    });
    // scripts/fuzz hands each target a home of its own; without one, a temporary one.
    static QByteArray home = qgetenv("VEXO_FUZZ_HOME");
    if (home.isEmpty()) {
        home =
            QByteArray(QDir(QStringLiteral("/dev/shm")).exists() ? "/dev/shm" : "/tmp") + "/vexo-fuzz-XXXXXX";
        if (!::mkdtemp(home.data()))
            fail("cannot make a temporary home");
        std::atexit([] { QDir(QString::fromLocal8Bit(home)).removeRecursively(); });
    }
    for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const QByteArray path = home + "/" + variable;
        QDir().mkpath(QString::fromLocal8Bit(path));
        ::setenv(variable, path.constData(), 1);
    }
    ::unsetenv("VEXO_SERVICES_FILE");
}

// A reply body as the HTTP client hands it on in its JSON mode: nothing for a body that
// does not parse, an invalid value for a blank body, else the decoded object or array.
inline std::optional<QVariant> httpJsonReply(const QByteArray& body)
{
    if (body.isEmpty() || body == " ")
        return QVariant();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return std::nullopt;
    return document.isObject() ? QVariant(document.object().toVariantMap())
                               : QVariant(document.array().toVariantList());
}

// A text message as the speech sockets parse it: a JSON object, or nothing.
inline std::optional<QJsonObject> socketMessage(const QString& message)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

inline QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A decoded record is written back the way the log lines show it, and what it writes
// decodes again to the same record: decoding loses nothing that encoding needs.
template <class T> void checkRoundTrip(const T& record)
{
    const QJsonObject written = record.toDictionary();
    T again;
    RQError error;
    if (!again.initWithDictionary(written, &error))
        fail("a decoded record, written out, does not decode again",
             compact(written) + QStringLiteral(" -> ") + error.message());
    if (again.toDictionary() != written)
        fail("a decoded record, written out and decoded again, changes",
             compact(written) + QStringLiteral(" -> ") + compact(again.toDictionary()));
    T fromText;
    if (!fromText.initWithString(record.toJSONString()) || fromText.toDictionary() != written)
        fail("the JSON text of a decoded record does not decode to the same record", record.toJSONString());
}

// A failed decode names the member at fault.
inline void checkDecodeError(const RQError& error)
{
    require(error.domain() == RQError::Domain::Decoding, "a failed decode reports a decoding error",
            error.message());
    require(!error.message().isEmpty(), "a failed decode says why");
}

// The record T decoded from `input` (a reply or a socket message), or nothing when it
// does not decode, once its error has passed checkDecodeError().
template <class T, class Input> std::shared_ptr<T> decodeChecked(const Input& input)
{
    RQError error;
    std::shared_ptr<T> record = JSONRecord::decode<T>(input, &error);
    if (!record)
        checkDecodeError(error);
    return record;
}

} // namespace FuzzSupport
