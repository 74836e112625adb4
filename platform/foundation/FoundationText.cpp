/*
 * Lenient conversions of text to numbers and flags: each skips leading white space, takes an
 * optional sign, reads as much of a number as it finds and ignores the rest. A text with no digits
 * gives 0 or false, and an integer that is too large is clamped instead of failing. A small
 * formatter fills "%@" and "%n$@" from a list, and two helpers turn a QVariant into a flag or into
 * text.
 */
#include "platform/foundation/FoundationText.h"

#include <cmath>
#include <limits>

namespace {

qsizetype skipSpace(const QString& t, qsizetype i)
{
    // QChar::isSpace also takes Unicode spaces, not only ASCII ones.
    while (i < t.size() && t.at(i).isSpace())
        ++i;
    return i;
}

} // namespace

qint64 FoundationText::integerValue(const QString& text)
{
    qsizetype i = skipSpace(text, 0);
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    // Accumulate as a negative number so that the minimum value is reachable.
    constexpr qint64 minValue = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    bool overflow = false;
    // Only ASCII digits are read, so "12ab" gives 12. After an overflow the remaining digits are
    // still stepped over.
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        const int digit = text.at(i).unicode() - u'0';
        if (overflow)
            continue;
        // This keeps value*10 - digit from going below the minimum. With value
        // -922337203685477580, digit 8 gives (min+8)/10 = -922337203685477580, which is not less,
        // so the result is exactly the minimum. Digit 9 gives -922337203685477579, which is less,
        // so this is an overflow.
        if (value < (minValue + digit) / 10) {
            overflow = true;
            continue;
        }
        value = value * 10 - digit;
    }
    if (overflow)
        return negative ? minValue : std::numeric_limits<qint64>::max();
    if (!negative)
        return value == minValue ? std::numeric_limits<qint64>::max() : -value;
    return value;
}

int FoundationText::intValue(const QString& text)
{
    const qint64 v = integerValue(text);
    // "3000000000" gives INT_MAX, and "-3000000000" gives INT_MIN.
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(v);
}

double FoundationText::doubleValue(const QString& text)
{
    qsizetype i = skipSpace(text, 0);
    qsizetype start = i;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    bool digits = false;
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128) {
        ++i;
        digits = true;
    }
    if (i < text.size() && text.at(i) == u'.') {
        ++i;
        while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128) {
            ++i;
            digits = true;
        }
    }
    // A lone sign or "." gives 0.0.
    if (!digits)
        return 0.0;
    qsizetype end = i;
    if (i < text.size() && (text.at(i) == u'e' || text.at(i) == u'E')) {
        qsizetype j = i + 1;
        if (j < text.size() && (text.at(j) == u'+' || text.at(j) == u'-'))
            ++j;
        qsizetype k = j;
        while (k < text.size() && text.at(k).isDigit() && text.at(k).unicode() < 128)
            ++k;
        // An exponent counts only with at least one digit, so "2e+" reads as 2.
        if (k > j)
            end = k;
    }
    bool ok = false;
    const double v = text.mid(start, end - start).toDouble(&ok);
    return ok ? v : 0.0;
}

bool FoundationText::boolValue(const QString& text)
{
    qsizetype i = skipSpace(text, 0);
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    // Leading zeros are skipped, so "007" is true while "000" and "-0" are false.
    while (i < text.size() && text.at(i) == u'0')
        ++i;
    if (i >= text.size())
        return false;
    const QChar c = text.at(i);
    // Only the first significant character decides: "yes", "True" and "-5" are true; "no" and
    // "0x1" are false.
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

bool FoundationText::containsString(const QString& text, const QString& needle)
{
    // An empty needle gives false, whereas QString::contains would give true.
    return !needle.isEmpty() && text.contains(needle);
}

QString FoundationText::describe(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("(null)");
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return value.toString();
}

QString FoundationText::format(const QString& format, const QStringList& texts)
{
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A '%' at the very end is copied as it stands.
        if (c != u'%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        if (format.at(i + 1) == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        qsizetype index = next;
        if (format.at(end).isDigit()) {
            while (end < format.size() && format.at(end).isDigit())
                ++end;
            // "%2$@" takes texts[1] without moving the sequential counter. A digit run without
            // "$@", as in "%2x", copies the '%' and then the following characters as plain text.
            if (end + 1 < format.size() && format.at(end) == u'$' && format.at(end + 1) == u'@') {
                // "%0$@" gives index -1, and QList::value returns an empty string for any index
                // out of range. Likewise "%@ %@" with one text gives "a ".
                index = format.mid(i + 1, end - i - 1).toLongLong() - 1;
                ++end;
            } else {
                out += c;
                continue;
            }
        } else if (format.at(end) == u'@') {
            // Only "%@" moves the counter, so "%2$@ %@" with {a, b} gives "b a".
            ++next;
        } else {
            out += c;
            continue;
        }
        out += texts.value(index);
        // For both forms end is on the '@', and the loop's ++i steps past it.
        i = end;
    }
    return out;
}

bool FoundationText::flagValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong() != 0;
    case QMetaType::Double:
        return value.toDouble() != 0.0;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return boolValue(value.toString());
    // Any other type, such as a list, gives false.
    default:
        return false;
    }
}
