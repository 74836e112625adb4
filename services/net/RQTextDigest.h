#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// Digest operations on a text (the string-class extension the signing code calls as
// text.md5String()). Digests take the UTF-8 bytes to the first NUL character.
class RQTextDigest
{
public:
    static QString md5String(const QString& text);    // 32 lower-case hex digits
    static QString sha1String(const QString& text);   // 40
    static QString sha256String(const QString& text); // 64
    static QString sha512String(const QString& text); // 128
    static QString base64Encode(const QString& text);
    static std::optional<QString> base64Decode(const QString& text);
    // The UTF-8 bytes parsed as JSON; nothing for an empty text or invalid JSON.
    static std::optional<QJsonValue> jsonDictionary(const QString& text);
    // Lower-case hex text of `length` bytes.
    static QString stringFromBytes(const unsigned char* bytes, int length);
};
