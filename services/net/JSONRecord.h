#pragma once

#include "services/net/RQError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <memory>

class JSONFieldMap;

// The plain record base of the JSON-to-object mapper. A record declares its fields in
// mapFields(), each with its JSON member name (exactly the field name) and whether it is
// optional; the same declaration decodes and encodes.
//
// Decoding: undeclared members are ignored; an absent or null member leaves an optional
// field empty and fails the record when the field is required; a member that does not
// convert fails a required field and leaves an optional one empty. A failed decode leaves
// the record unspecified: use decode<T>(), which hands on no record then.
//
// Encoding: object fields (texts, records, lists, number objects, untyped values) that
// are empty are left out; scalar fields are always written.
class JSONRecord
{
public:
    virtual ~JSONRecord() = default;

    bool initWithDictionary(const QJsonObject& dictionary, RQError* error = nullptr);
    bool initWithDictionary(const QVariantMap& dictionary, RQError* error = nullptr);
    bool initWithString(const QString& json, RQError* error = nullptr);
    bool initWithData(const QByteArray& json, RQError* error = nullptr);

    QJsonObject toDictionary() const;
    QVariantMap toVariantMap() const;
    // Compact UTF-8 JSON text: no spaces, no line breaks.
    QString toJSONString() const;

    // A record decoded from a reply object (a QVariantMap or QJsonObject in a QVariant),
    // or nothing and the error naming the member at fault.
    template <class T> static std::shared_ptr<T> decode(const QVariant& reply, RQError* error = nullptr)
    {
        auto record = std::make_shared<T>();
        if (!record->initWithVariant(reply, error))
            return nullptr;
        return record;
    }
    template <class T>
    static std::shared_ptr<T> decode(const QJsonObject& dictionary, RQError* error = nullptr)
    {
        auto record = std::make_shared<T>();
        if (!record->initWithDictionary(dictionary, error))
            return nullptr;
        return record;
    }

    // Declares the fields; called for both decoding and encoding.
    virtual void mapFields(JSONFieldMap& map) = 0;
    // Whether a field counts as optional beyond its own declaration.
    virtual bool fieldIsOptional(const QString& name) const;

    bool initWithVariant(const QVariant& reply, RQError* error);
    // Decodes with member names of errors prefixed by `path` ("body.").
    bool decodeFrom(const QJsonObject& dictionary, const QString& path, RQError* error);
};
