/*
 * Carries out each field declaration of a record in the direction the constructor chose: the
 * default map appends fields to m_result, and the decoding map reads members of m_source. Decoding
 * first goes through begin(), which fetches the member and stops on an earlier failure or on an
 * absent or null member, and then through a conversion for each kind of field. A member that does
 * not convert goes to mismatch(), and a nested record's error goes to failNested(); both stay
 * silent for an optional field. The helpers in the anonymous namespace let scalars accept numbers
 * written as strings and flags written as numbers.
 */
#include "services/net/JSONFieldMap.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// A text read as a number: the whole trimmed text must be a decimal number.
std::optional<double> numberFromText(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint64> integerFromValue(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    if (value.isDouble()) {
        // Integers keep all 64 bits; a fraction is cut toward zero.
        const qint64 exact = value.toInteger(std::numeric_limits<qint64>::min());
        // toInteger() returns the sentinel when the double is not a whole number in range, so the
        // sentinel only passes here when the double really equals it. For 2.7 the sentinel comes
        // back, so it falls through and is cut to 2; -2.7 becomes -2.
        if (exact != std::numeric_limits<qint64>::min() || value.toDouble() == double(exact))
            return exact;
        const double real = value.toDouble();
        // Values at or beyond the qint64 limits, and non-finite ones, cannot fit, so they are
        // refused rather than cut.
        if (!std::isfinite(real) || real >= 9223372036854775808.0 || real < -9223372036854775808.0)
            return std::nullopt;
        return qint64(std::trunc(real));
    }
    if (value.isString()) {
        bool ok = false;
        // Whole-number text is read exactly first, so "9007199254740993" keeps its last digit.
        // Only text such as "2.5" takes the double path, where it becomes 2.
        const qint64 exact = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return exact;
        const std::optional<double> real = numberFromText(value.toString());
        if (!real || *real >= 9223372036854775808.0 || *real < -9223372036854775808.0)
            return std::nullopt;
        return qint64(std::trunc(*real));
    }
    // Arrays, objects, null and undefined have no integer reading.
    return std::nullopt;
}

std::optional<double> realFromValue(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool() ? 1.0 : 0.0;
    if (value.isDouble())
        return value.toDouble();
    if (value.isString())
        return numberFromText(value.toString());
    return std::nullopt;
}

// A float written with the fewest digits that read back as the same float.
QJsonValue jsonFromFloat(float value)
{
    // Infinity and NaN have no JSON form, so they are written as 0.
    if (!std::isfinite(value))
        return QJsonValue(0);
    char buffer[32] = {};
    // to_chars without a format gives the shortest text that reads back as the same float, and one
    // byte is kept for the terminator. Reading that text as a double turns 0.1f into 0.1 rather
    // than 0.100000001490116...
    const auto written = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
    *written.ptr = '\0';
    return QJsonValue(std::strtod(buffer, nullptr));
}

} // namespace

JSONFieldMap::JSONFieldMap() = default;

JSONFieldMap::JSONFieldMap(const QJsonObject& source, const JSONRecord& record, const QString& path)
    : m_encoding(false), m_source(source), m_record(&record), m_path(path)
{
}

QString JSONFieldMap::memberPath(const QString& key) const
{
    return m_path + key;
}

bool JSONFieldMap::isOptional(const QString& key, Presence presence) const
{
    // A field is optional through its declaration or through the record's fieldIsOptional() hook.
    // When encoding there is no record, so only the declaration counts.
    return presence == Optional || (m_record && m_record->fieldIsOptional(key));
}

bool JSONFieldMap::begin(const QString& key, Presence presence, QJsonValue& member)
{
    // After the first failure, every later field is left empty and its member is never read.
    if (failed())
        return false;
    member = m_source.value(key);
    if (member.isUndefined() || member.isNull()) {
        // An optional field just stays empty. For a required one, the error text tells a null
        // member apart from an absent one.
        if (!isOptional(key, presence)) {
            const QString path = memberPath(key);
            m_error =
                RQError(RQError::Domain::Decoding, 1,
                        member.isNull() ? QStringLiteral("Value of required member %1 is null").arg(path)
                                        : QStringLiteral("Required member %1 is missing").arg(path),
                        path);
        }
        return false;
    }
    return true;
}

void JSONFieldMap::mismatch(const QString& key, Presence presence, const char* expected)
{
    // An optional field swallows the failure and stays empty. Because begin() stops every later
    // field, the error set here is the first one and is kept.
    if (isOptional(key, presence))
        return;
    const QString path = memberPath(key);
    m_error = RQError(RQError::Domain::Decoding, 1,
                      QStringLiteral("Value of member %1 is not %2").arg(path, QString::fromLatin1(expected)),
                      path);
}

void JSONFieldMap::failNested(const QString& key, Presence presence, const RQError& nested)
{
    if (isOptional(key, presence))
        return;
    m_error = nested;
}

void JSONFieldMap::text(const char* name, QString& field, Presence presence)
{
    const QString key = QString::fromLatin1(name);
    if (m_encoding) {
        // A null text is left out of the result, while an empty non-null text is written as "".
        if (!field.isNull())
            m_result.insert(key, field);
        return;
    }
    QJsonValue member;
    if (!begin(key, presence, member)) {
        field = QString();
        return;
    }
    // Non-string scalars become text: true becomes "1", 3.0 becomes "3" and 0.1 becomes
    // "0.10000000000000001", with 17 significant digits.
    if (member.isString()) {
        field = member.toString();
    } else if (member.isBool()) {
        field = member.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    } else if (member.isDouble()) {
        const double real = member.toDouble();
        const qint64 whole = member.toInteger(0);
        field = (double(whole) == real) ? QString::number(whole) : QString::number(real, 'g', 17);
    } else {
        field = QString();
        mismatch(key, presence, "a string");
    }
}

template <class T, class Convert>
void JSONFieldMap::decodeValue(const QString& key, T& field, const T& empty, Presence presence,
                               const char* expected, Convert convert)
{
    QJsonValue member;
    // The field is cleared first, so it holds `empty` on every path that does not reach the last
    // assignment.
    field = empty;
    if (!begin(key, presence, member))
        return;
    const std::optional<T> value = convert(member);
    if (!value) {
        mismatch(key, presence, expected);
        return;
    }
    field = *value;
}

void JSONFieldMap::int32(const char* name, int& field, Presence presence)
{
    const QString key = QString::fromLatin1(name);
    if (m_encoding) {
        m_result.insert(key, field);
        return;
    }
    decodeValue(key, field, 0, presence, "a 32-bit integer",
                [](const QJsonValue& member) -> std::optional<int> {
                    // The range is checked after the 64-bit reading, so "3000000000" parses but is
                    // refused as not a 32-bit integer.
                    const std::optional<qint64> value = integerFromValue(member);
                    if (!value || *value < std::numeric_limits<int>::min() ||
                        *value > std::numeric_limits<int>::max())
                        return std::nullopt;
                    return int(*value);
                });
}

void JSONFieldMap::integer(const char* name, qint64& field, Presence presence)
{
    const QString key = QString::fromLatin1(name);
    if (m_encoding) {
        m_result.insert(key, field);
        return;
    }
    decodeValue(key, field, qint64(0), presence, "an integer", integerFromValue);
}

void JSONFieldMap::real(const char* name, float& field, Presence presence)
{
    const QString key = QString::fromLatin1(name);
    if (m_encoding) {
        m_result.insert(key, jsonFromFloat(field));
        return;
    }
    // Bools and numeric text are accepted here through realFromValue().
    decodeValue(key, field, 0.0f, presence, "a number", [](const QJsonValue& member) -> std::optional<float> {
        const std::optional<double> value = realFromValue(member);
        if (!value)
            return std::nullopt;
        return float(*value);
    });
}

void JSONFieldMap::flag(const char* name, bool& field, Presence presence)
{
    const QString key = QString::fromLatin1(name);
    if (m_encoding) {
        m_result.insert(key, field);
        return;
    }
    decodeValue(key, field, false, presence, "a flag", [](const QJsonValue& member) -> std::optional<bool> {
        if (member.isBool())
            return member.toBool();
        if (member.isString()) {
            // "TRUE" and " false " are accepted regardless of case. Any other text must be
            // numeric, so "2" is true, "0" is false and "yes" is a mismatch.
            const QString text = member.toString().trimmed().toLower();
            if (text == QLatin1String("true") || text == QLatin1String("false"))
                return text == QLatin1String("true");
        }
        const std::optional<double> value = realFromValue(member);
        if (!value)
            return std::nullopt;
        return *value != 0.0;
    });
}

void JSONFieldMap::number(const char* name, QJsonValue& field, Presence presence)
{
    const QString key = QString::fromLatin1(name);
    if (m_encoding) {
        // Only a number is written; an undefined field, which is the empty state, is left out.
        if (field.isDouble())
            m_result.insert(key, field);
        return;
    }
    decodeValue(key, field, QJsonValue(QJsonValue::Undefined), presence, "a number",
                [](const QJsonValue& member) -> std::optional<QJsonValue> {
                    // Unlike real(), this refuses a bool member. Whole-number text becomes an
                    // integer QJsonValue, so "12" stays exact.
                    if (member.isDouble())
                        return member;
                    if (member.isString()) {
                        bool ok = false;
                        const qint64 whole = member.toString().trimmed().toLongLong(&ok);
                        if (ok)
                            return QJsonValue(whole);
                        if (const std::optional<double> real = numberFromText(member.toString()))
                            return QJsonValue(*real);
                    }
                    return std::nullopt;
                });
}

void JSONFieldMap::list(const char* name, std::optional<QJsonArray>& field, Presence presence)
{
    const QString key = QString::fromLatin1(name);
    if (m_encoding) {
        if (field)
            m_result.insert(key, *field);
        return;
    }
    QJsonValue member;
    // The field is cleared first, so an absent, null or failed member leaves no array behind.
    field.reset();
    if (!begin(key, presence, member))
        return;
    if (!member.isArray()) {
        mismatch(key, presence, "an array");
        return;
    }
    field = member.toArray();
}

void JSONFieldMap::value(const char* name, QJsonValue& field, Presence presence)
{
    const QString key = QString::fromLatin1(name);
    if (m_encoding) {
        // Undefined is the empty state, and a null value is left out as well.
        if (!field.isUndefined() && !field.isNull())
            m_result.insert(key, field);
        return;
    }
    QJsonValue member;
    field = QJsonValue(QJsonValue::Undefined);
    if (!begin(key, presence, member))
        return;
    // Any JSON kind is accepted; begin() only checks for absence or null.
    field = member;
}
