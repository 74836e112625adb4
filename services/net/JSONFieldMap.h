#pragma once

#include "services/net/JSONRecord.h"
#include "services/net/RQError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The field declarations of a record, run in one of two directions: decoding a JSON
// object into the fields (the first failure is kept and later fields are skipped) or
// encoding the fields into a JSON object.
//
// Field kinds: text (QString; a null text is empty), int (int), NSInteger (qint64),
// float, flag (bool), number object (QJsonValue holding a number; undefined is empty),
// nested record (std::shared_ptr<T>), list of records
// (std::optional<QList<std::shared_ptr<T>>>), list without element type
// (std::optional<QJsonArray>) and untyped value (QJsonValue; undefined is empty).
class JSONFieldMap
{
public:
    enum Presence { Required, Optional };

    // Encoding.
    JSONFieldMap();
    // Decoding `source` into the fields of `record`; `path` prefixes member names of errors.
    JSONFieldMap(const QJsonObject& source, const JSONRecord& record, const QString& path);

    void text(const char* name, QString& field, Presence presence = Required);
    void int32(const char* name, int& field, Presence presence = Required);
    void integer(const char* name, qint64& field, Presence presence = Required);
    void real(const char* name, float& field, Presence presence = Required);
    void flag(const char* name, bool& field, Presence presence = Required);
    void number(const char* name, QJsonValue& field, Presence presence = Required);
    void list(const char* name, std::optional<QJsonArray>& field, Presence presence = Required);
    void value(const char* name, QJsonValue& field, Presence presence = Required);

    template <class T> void record(const char* name, std::shared_ptr<T>& field, Presence presence = Required)
    {
        const QString key = QString::fromLatin1(name);
        if (m_encoding) {
            if (field)
                m_result.insert(key, field->toDictionary());
            return;
        }
        QJsonValue member;
        if (!begin(key, presence, member)) {
            field.reset();
            return;
        }
        RQError nested;
        auto decoded = std::make_shared<T>();
        if (member.isObject() &&
            decoded->decodeFrom(member.toObject(), memberPath(key) + QLatin1Char('.'), &nested)) {
            field = decoded;
            return;
        }
        field.reset();
        if (member.isObject())
            failNested(key, presence, nested);
        else
            mismatch(key, presence, "an object");
    }

    template <class T>
    void records(const char* name, std::optional<QList<std::shared_ptr<T>>>& field,
                 Presence presence = Required)
    {
        const QString key = QString::fromLatin1(name);
        if (m_encoding) {
            if (field) {
                QJsonArray array;
                for (const auto& element : *field)
                    array.append(element ? QJsonValue(element->toDictionary()) : QJsonValue());
                m_result.insert(key, array);
            }
            return;
        }
        QJsonValue member;
        if (!begin(key, presence, member)) {
            field.reset();
            return;
        }
        if (!member.isArray()) {
            field.reset();
            mismatch(key, presence, "an array");
            return;
        }
        QList<std::shared_ptr<T>> decoded;
        const QJsonArray array = member.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QString elementPath = QStringLiteral("%1[%2]").arg(memberPath(key)).arg(i);
            auto element = std::make_shared<T>();
            RQError nested;
            if (!array.at(i).isObject()) {
                field.reset();
                failNested(key, presence,
                           RQError(RQError::Domain::Decoding, 1,
                                   QStringLiteral("Value of %1 is not an object").arg(elementPath),
                                   elementPath));
                return;
            }
            if (!element->decodeFrom(array.at(i).toObject(), elementPath + QLatin1Char('.'), &nested)) {
                field.reset();
                failNested(key, presence, nested);
                return;
            }
            decoded.append(element);
        }
        field = decoded;
    }

    bool failed() const { return !m_error.isNull(); }
    RQError error() const { return m_error; }
    QJsonObject result() const { return m_result; }

private:
    // Decoding: false when the field stays empty (absent, null, or an earlier failure);
    // an absent required member fails the record.
    bool begin(const QString& key, Presence presence, QJsonValue& member);
    bool isOptional(const QString& key, Presence presence) const;
    void mismatch(const QString& key, Presence presence, const char* expected);
    void failNested(const QString& key, Presence presence, const RQError& nested);
    QString memberPath(const QString& key) const;
    // Decodes the member `key` into a plain field: the field is `empty` unless `convert`
    // gives its value from the member; a member it gives nothing for is not `expected`.
    template <class T, class Convert>
    void decodeValue(const QString& key, T& field, const T& empty, Presence presence, const char* expected,
                     Convert convert);

    bool m_encoding = true;
    QJsonObject m_source;
    const JSONRecord* m_record = nullptr;
    QString m_path;
    QJsonObject m_result;
    RQError m_error;
};
