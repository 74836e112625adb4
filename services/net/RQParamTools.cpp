/*
 * Hashes, keyed hashes, Base64 and timestamps, each a static function of its arguments or the
 * clock. Some functions hash the UTF-8 bytes only up to the first NUL through utf8ToFirstNul,
 * while others hash the whole UTF-8 text. Two texts that differ only after a NUL therefore sign
 * alike in one family but not in the other. Most results pass through base64WithData, except
 * HmacSha1, which uses RQBase64Codec.
 */
#include "services/net/RQParamTools.h"

#include "services/net/RQBase64Codec.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QStringDecoder>

#include <vector>

QByteArray RQParamTools::utf8ToFirstNul(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // QString may hold U+0000, which UTF-8 encodes as a zero byte, so "ab\0cd" gives the two bytes
    // "ab".
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return bytes;
}

QString RQParamTools::hmacSHA256WithSecret(const QString& secret, const QString& content)
{
    // QMessageAuthenticationCode::hash takes the message first and the key second, so the content
    // is hashed and the secret is the key.
    return base64WithData(QMessageAuthenticationCode::hash(utf8ToFirstNul(content), utf8ToFirstNul(secret),
                                                           QCryptographicHash::Sha256));
}

QString RQParamTools::hmacSHA256WithContent(const QString& content)
{
    return base64WithData(QCryptographicHash::hash(content.toUtf8(), QCryptographicHash::Sha256));
}

QString RQParamTools::HmacSha1(const QString& key, const QString& data)
{
    const QByteArray digest =
        QMessageAuthenticationCode::hash(data.toUtf8(), key.toUtf8(), QCryptographicHash::Sha1);
    // The buffer is sized by the codec for the digest length; when encode fails, the result is an
    // empty string rather than partial text.
    std::size_t length = RQBase64Codec::encodedLength(std::size_t(digest.size()));
    std::vector<char> output(length);
    if (!RQBase64Codec::encode(reinterpret_cast<const unsigned char*>(digest.constData()),
                               std::size_t(digest.size()), output.data(), length, true))
        return QString();
    return QString::fromLatin1(output.data(), qsizetype(length));
}

QString RQParamTools::md532BitLower(const QString& text)
{
    // Built from the upper-case form, so both variants always hash the same bytes up to the first
    // NUL.
    return md532BitUpper(text).toLower();
}

QString RQParamTools::md532BitUpper(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(utf8ToFirstNul(text), QCryptographicHash::Md5).toHex().toUpper());
}

QString RQParamTools::getMD5ByString(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString RQParamTools::getNowTimeTimestamp()
{
    // Integer division drops the milliseconds: 12345678 ms gives "12345".
    return QString::number(QDateTime::currentMSecsSinceEpoch() / 1000);
}

QString RQParamTools::base64EncodeString(const QString& text)
{
    return base64WithData(text.toUtf8());
}

std::optional<QString> RQParamTools::base64DecodeString(const QString& base64)
{
    // The length test also rejects unpadded input: "YQ" has 2 characters, and 2 % 4 != 0 gives
    // nothing.
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || base64.size() % 4 != 0)
        return std::nullopt;
    // A stateless decoder sets hasError on any invalid sequence, so decoded bytes such as a lone
    // 0xFF give nothing instead of replacement characters.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(decoded.decoded);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

QString RQParamTools::base64WithData(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64Encoding));
}
