/*
 * Hex digests of a text, Base64 and JSON parsing for the signing code, most of it delegated to
 * RQParamTools. Every digest hashes the UTF-8 bytes up to the first NUL and renders them through
 * stringFromBytes as lower-case hex. JSON parsing returns nothing instead of an empty value when
 * the text is empty or malformed.
 */
#include "services/net/RQTextDigest.h"

#include "services/net/RQParamTools.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
QString digest(const QString& text, QCryptographicHash::Algorithm algorithm)
{
    // Unlike RQParamTools::getMD5ByString, this truncates at the first NUL, so md5String of "a\0b"
    // equals that of "a".
    const QByteArray bytes = QCryptographicHash::hash(RQParamTools::utf8ToFirstNul(text), algorithm);
    return RQTextDigest::stringFromBytes(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                         int(bytes.size()));
}
} // namespace

QString RQTextDigest::md5String(const QString& text)
{
    return digest(text, QCryptographicHash::Md5);
}

QString RQTextDigest::sha1String(const QString& text)
{
    return digest(text, QCryptographicHash::Sha1);
}

QString RQTextDigest::sha256String(const QString& text)
{
    return digest(text, QCryptographicHash::Sha256);
}

QString RQTextDigest::sha512String(const QString& text)
{
    return digest(text, QCryptographicHash::Sha512);
}

QString RQTextDigest::base64Encode(const QString& text)
{
    return RQParamTools::base64EncodeString(text);
}

std::optional<QString> RQTextDigest::base64Decode(const QString& text)
{
    return RQParamTools::base64DecodeString(text);
}

std::optional<QJsonValue> RQTextDigest::jsonDictionary(const QString& text)
{
    // An empty text is refused before parsing.
    if (text.isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    // Any document that is not an object is returned through document.array().
    if (document.isObject())
        return QJsonValue(document.object());
    return QJsonValue(document.array());
}

QString RQTextDigest::stringFromBytes(const unsigned char* bytes, int length)
{
    // Each byte yields its high nibble, then its low nibble: 0xA5 gives "a5".
    static const char digits[] = "0123456789abcdef";
    QString text;
    // Exactly two characters per byte.
    text.reserve(length * 2);
    for (int i = 0; i < length; ++i) {
        text.append(QLatin1Char(digits[bytes[i] >> 4]));
        text.append(QLatin1Char(digits[bytes[i] & 15]));
    }
    return text;
}
