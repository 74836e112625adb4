/*
 * Turns a JSON object, a variant map, JSON text or a reply variant into a record, and every path
 * ends in decodeFrom(). decodeFrom() runs the record's mapFields() against a decoding
 * JSONFieldMap. The encoders run the same mapFields() against an encoding map and return its
 * result. Decoding errors come back through the optional RQError pointer.
 */
#include "services/net/JSONRecord.h"

#include "services/net/JSONFieldMap.h"

#include <QJsonDocument>
#include <QJsonParseError>

bool JSONRecord::initWithDictionary(const QJsonObject& dictionary, RQError* error)
{
    return decodeFrom(dictionary, QString(), error);
}

bool JSONRecord::initWithDictionary(const QVariantMap& dictionary, RQError* error)
{
    return decodeFrom(QJsonObject::fromVariantMap(dictionary), QString(), error);
}

bool JSONRecord::initWithString(const QString& json, RQError* error)
{
    return initWithData(json.toUtf8(), error);
}

bool JSONRecord::initWithData(const QByteArray& json, RQError* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // Text that parses but is not an object, such as "[1,2]", fails with its own reason.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        if (error) {
            const QString why = parseError.error != QJsonParseError::NoError
                                    ? parseError.errorString()
                                    : QStringLiteral("the JSON text is not an object");
            *error = RQError(RQError::Domain::Decoding, 1, QStringLiteral("Invalid JSON data: %1").arg(why));
        }
        return false;
    }
    return decodeFrom(document.object(), QString(), error);
}

bool JSONRecord::initWithVariant(const QVariant& reply, RQError* error)
{
    // Only these three variant types are accepted. Any other, including a JSON array, fails before
    // any field is read.
    if (reply.metaType() == QMetaType::fromType<QJsonObject>())
        return initWithDictionary(reply.value<QJsonObject>(), error);
    if (reply.metaType() == QMetaType::fromType<QVariantMap>())
        return initWithDictionary(reply.toMap(), error);
    if (reply.metaType() == QMetaType::fromType<QVariantHash>())
        return initWithDictionary(QJsonObject::fromVariantHash(reply.toHash()), error);
    if (error)
        *error = RQError(RQError::Domain::Decoding, 1, QStringLiteral("The reply is not a JSON object"));
    return false;
}

bool JSONRecord::decodeFrom(const QJsonObject& dictionary, const QString& path, RQError* error)
{
    // The map keeps only the first failure. Its member path starts with `path`, so a nested field
    // reads like "body.name".
    JSONFieldMap map(dictionary, *this, path);
    mapFields(map);
    if (map.failed()) {
        if (error)
            *error = map.error();
        return false;
    }
    return true;
}

QJsonObject JSONRecord::toDictionary() const
{
    JSONFieldMap map;
    // Encoding only reads the fields; mapFields() is shared with decoding.
    const_cast<JSONRecord*>(this)->mapFields(map);
    return map.result();
}

QVariantMap JSONRecord::toVariantMap() const
{
    return toDictionary().toVariantMap();
}

QString JSONRecord::toJSONString() const
{
    return QString::fromUtf8(QJsonDocument(toDictionary()).toJson(QJsonDocument::Compact));
}

bool JSONRecord::fieldIsOptional(const QString&) const
{
    // By default no field is optional beyond its own declaration.
    return false;
}
