#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Digests, keyed digests, Base64 and timestamps for the signatures of the cloud services.
// Pure functions of their arguments and the clock; any thread.
//
// "To the first NUL": the UTF-8 bytes of the text up to, not including, its first NUL
// character (the whole text when it has none).
class RQParamTools
{
public:
    // HMAC-SHA256 keyed with the secret's UTF-8 bytes to the first NUL, over the content's
    // UTF-8 bytes to the first NUL; the 32 bytes as standard Base64 (44 characters).
    static QString hmacSHA256WithSecret(const QString& secret, const QString& content);
    // Plain SHA-256 (no key) of the whole UTF-8 text, as standard Base64 (44 characters).
    static QString hmacSHA256WithContent(const QString& content);
    // HMAC-SHA1 keyed with the key's UTF-8 bytes over the data's UTF-8 bytes; the 20 bytes
    // through the line-breaking Base64 encoder (28 characters).
    static QString HmacSha1(const QString& key, const QString& data);
    // MD5 of the UTF-8 bytes to the first NUL, 32 lower-case / upper-case hex digits.
    static QString md532BitLower(const QString& text);
    static QString md532BitUpper(const QString& text);
    // MD5 of the whole UTF-8 text, 32 lower-case hex digits.
    static QString getMD5ByString(const QString& text);
    // The current Unix time in whole seconds, as decimal text.
    static QString getNowTimeTimestamp();
    // Standard Base64 of the UTF-8 bytes, one line.
    static QString base64EncodeString(const QString& text);
    // The decoded bytes as UTF-8 text; nothing when the input is not Base64 or the bytes
    // are not UTF-8.
    static std::optional<QString> base64DecodeString(const QString& base64);
    // Standard Base64 of the bytes, one line at any length.
    static QString base64WithData(const QByteArray& bytes);

    // The UTF-8 bytes of a text to its first NUL.
    static QByteArray utf8ToFirstNul(const QString& text);
};
