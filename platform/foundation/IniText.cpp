/*
 * Parses and writes INI text the way QSettings' IniFormat does. read makes two passes over the
 * bytes with nextLine: the first finds the group lines and records which byte ranges fall under
 * each group, and the second reads those ranges group by group, turning keys and values into
 * setting names and variants. Along the way it records where each entry stands and marks the
 * reading unclean at the earliest line that does not read as it says. write groups and sorts
 * settings with QMaps and escapes them back with textOf and appendEscapedText.
 * settingsNotReadAsWritten rescans the text one physical line at a time and compares it with
 * read's entries, and standsAlone probes a line by appending a known entry after it.
 */
#include "platform/foundation/IniText.h"

#include <QDataStream>
#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <algorithm>

namespace {

// Blanks skipped before a line starts; line breaks are included, so empty lines between entries
// vanish.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The only bytes nextLine has to act on; every other byte is passed over in one step.
bool isSpecial(char c)
{
    return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\';
}

// Digit value of a hex character, or -1. It is used both to read "\x" escapes and, when writing,
// to tell whether a character after a numeric escape must itself be escaped.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int octValue(char c)
{
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

// One line as QSettings splits a text: leading blanks skipped, a comment line skipped,
// a quote running over line breaks, a backslash taking the next character (a line break
// of two characters, CR LF or LF CR, counts as one), a ';' outside quotes ending the line.
struct Line
{
    // Offset where the line's content begins, after leading blanks and any skipped comment lines;
    // length excludes the line break that ends it.
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype equals = -1; // the first '=' outside quotes, or -1
};

// Reads the line that begins at `pos` and leaves `pos` at the break or ';' that ended it, so the
// next call continues from there. It returns false once only blanks and comments remain.
bool nextLine(QByteArrayView data, qsizetype& pos, Line& line)
{
    const qsizetype n = data.size();
    bool inQuotes = false;
    // Reset on each call, because `line` is reused across calls.
    line.equals = -1;
    qsizetype start = pos;
    while (start < n && isSpace(data.at(start)))
        ++start;
    qsizetype i = start;
    while (i < n) {
        const char c = data.at(i);
        ++i;
        if (!isSpecial(c))
            continue;
        if (c == '=') {
            if (!inQuotes && line.equals == -1)
                line.equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            // A break as the very first character moves the start past it rather than ending an
            // empty line.
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (c == '\\') {
            // The escaped byte is taken whatever it is, so a quote, ';' or line break after a
            // backslash neither toggles nor ends anything. For example, "a=1\" followed by CR LF
            // and "b" reads as one line.
            if (i < n) {
                const char escaped = data.at(i++);
                if (i < n) {
                    const char next = data.at(i);
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else { // ';'
            // A ';' that opens the line is a comment. The rest of that physical line and the
            // blanks after it are skipped, and reading goes on with the next line as if it started
            // here.
            if (i == start + 1) {
                while (i < n && data.at(i) != '\n' && data.at(i) != '\r')
                    ++i;
                while (i < n && isSpace(data.at(i)))
                    ++i;
                start = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    pos = i;
    line.start = start;
    line.length = i - start;
    return line.length > 0;
}

// A group or key name as QSettings reads it: UTF-8, a backslash for '/', "%XX" and
// "%UXXXX" for the character of that code.
QString unescapedKey(QByteArrayView key)
{
    const QString decoded = QString::fromUtf8(key);
    const qsizetype size = decoded.size();
    QString result;
    result.reserve(size);
    qsizetype i = 0;
    while (i < size) {
        const char16_t c = decoded.at(i).unicode();
        if (c == u'\\') {
            result += u'/';
            ++i;
            continue;
        }
        // A '%' as the last character cannot start a code, and this check also keeps the lookahead
        // at i + 1 in range.
        if (c != u'%' || i == size - 1) {
            result += QChar(c);
            ++i;
            continue;
        }
        int digits = 2;
        qsizetype first = i + 1;
        if (decoded.at(i + 1) == u'U') {
            ++first;
            digits = 4;
        }
        bool ok = false;
        // Too few characters left for the digits gives no code, so ok stays false.
        const ushort code =
            first + digits > size ? 0 : QStringView(decoded).sliced(first, digits).toUShort(&ok, 16);
        // A '%' without a readable code is kept as it is, and decoding goes on from the next
        // character; "%zz" stays "%zz".
        if (!ok) {
            result += u'%';
            ++i;
            continue;
        }
        result += QChar(code);
        i = first + digits;
    }
    return result;
}

// Drops spaces and tabs from the end of `text`, but never at or before `limit`. Blanks produced by
// an escape or kept by a quote before that point survive.
void chopTrailingBlanks(QString& text, qsizetype limit)
{
    qsizetype n = text.size() - 1;
    while (n >= limit && (text.at(n) == u' ' || text.at(n) == u'\t'))
        text.truncate(n--);
}

// A value as QSettings reads it: blanks before it skipped, quotes that keep what they
// hold (commas and blanks too), C escapes ("\n", "\x41", "\101"), an escaped line break
// as nothing, ", " between the items of a list, blanks at the end dropped unless quoted.
// True when the value is a list (then in `list`); else the text is in `text`.
bool unescapedValue(QByteArrayView value, QString& text, QStringList& list)
{
    const qsizetype n = value.size();
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false; // the current item had a quote
    // The character built up by a "\x" or octal escape, one digit at a time.
    char16_t code = 0;
    qsizetype i = 0;
    // Where the current unescaped run began in `text`; only blanks from there on may be chopped.
    qsizetype chopLimit = 0;
    QStringDecoder fromUtf8(QStringDecoder::Utf8);
    // SkipBlanks runs at the start and after each closing quote or comma; Hex and Oct collect
    // digits until a non-digit; End stops the loop.
    enum class State { SkipBlanks, Normal, Hex, Oct, End } state = State::SkipBlanks;

    while (state != State::End) {
        switch (state) {
        case State::SkipBlanks:
            while (i < n && (value.at(i) == ' ' || value.at(i) == '\t'))
                ++i;
            state = State::Normal;
            break;
        case State::Normal: {
            // Re-entering Normal after an escape moves the limit, so escaped blanks are kept. For
            // example, "x\t" plus two spaces ends as "x" and a tab, because the limit is 2 when
            // the spaces are read.
            chopLimit = text.size();
            bool left = false;
            while (!left && i < n) {
                const char c = value.at(i);
                if (c == '\\') {
                    ++i;
                    // A backslash as the last byte adds nothing and ends the value.
                    if (i >= n) {
                        state = State::End;
                        left = true;
                        break;
                    }
                    const char e = value.at(i++);
                    static const char simple[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                                     {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                                     {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
                    bool mapped = false;
                    for (const auto& s : simple) {
                        if (e == s[0]) {
                            text += QLatin1Char(s[1]);
                            mapped = true;
                            break;
                        }
                    }
                    // Leaving the loop with the state still Normal starts it again, which sets a
                    // fresh chopLimit after the escaped character.
                    if (mapped) {
                        left = true; // a fresh start of the normal state
                        break;
                    }
                    if (e == 'x') {
                        code = 0;
                        if (i >= n) {
                            state = State::End;
                            left = true;
                            break;
                        }
                        // "\x" followed by a non-hex character adds nothing, like any other
                        // unknown escape.
                        if (hexValue(value.at(i)) != -1) {
                            state = State::Hex;
                            left = true;
                            break;
                        }
                    } else if (octValue(e) != -1) {
                        // The escape letter is itself the first octal digit: "\101" starts with
                        // code 1 and ends as 65, 'A'.
                        code = char16_t(octValue(e));
                        state = State::Oct;
                        left = true;
                        break;
                    } else if (e == '\n' || e == '\r') {
                        if (i < n) {
                            const char next = value.at(i);
                            if ((next == '\n' || next == '\r') && next != e)
                                ++i;
                        }
                    }
                    // Any other escaped character is dropped.
                    chopLimit = text.size();
                } else if (c == '"') {
                    ++i;
                    quoted = true;
                    inQuotes = !inQuotes;
                    if (!inQuotes) {
                        // A closing quote goes to SkipBlanks, so blanks between it and the next
                        // text or comma are dropped. An opening quote stays in the loop.
                        state = State::SkipBlanks;
                        left = true;
                    }
                } else if (c == ',' && !inQuotes) {
                    // An unquoted item loses its trailing blanks. The first comma turns the value
                    // into a list, so "a , b" gives ["a", "b"] and "a," gives ["a", ""].
                    if (!quoted)
                        chopTrailingBlanks(text, chopLimit);
                    if (!isList) {
                        isList = true;
                        list.clear();
                    }
                    list.append(text);
                    text.clear();
                    quoted = false;
                    ++i;
                    state = State::SkipBlanks;
                    left = true;
                } else {
                    // A plain run up to the next backslash, quote or comma. Starting at i + 1
                    // makes sure the first byte is always taken, which matters for a comma inside
                    // quotes.
                    qsizetype j = i + 1;
                    while (j < n && value.at(j) != '\\' && value.at(j) != '"' && value.at(j) != ',')
                        ++j;
                    // One decoder is used for the whole value, so its state carries across runs;
                    // bytes that are not UTF-8 become U+FFFD.
                    text += fromUtf8(value.sliced(i, j - i));
                    i = j;
                }
            }
            // The value ran out without leaving the loop, so this is the end of the last item.
            if (!left) {
                if (!quoted)
                    chopTrailingBlanks(text, chopLimit);
                state = State::End;
            }
            break;
        }
        case State::Hex:
        case State::Oct: {
            // Digits that run to the end of the value still produce their character.
            if (i >= n) {
                text += QChar(code);
                state = State::End;
                break;
            }
            const int digit = state == State::Hex ? hexValue(value.at(i)) : octValue(value.at(i));
            if (digit != -1) {
                // There is no digit limit; each digit shifts the code, and anything past 16 bits
                // is lost in the char16_t cast. "\x41" gives 0x41, and "\x10041" also ends as
                // 0x41.
                code = char16_t(code << (state == State::Hex ? 4 : 3));
                code = char16_t(code + digit);
                ++i;
            } else {
                text += QChar(code);
                state = State::Normal;
            }
            break;
        }
        case State::End:
            break;
        }
    }
    // The item after the last comma.
    if (isList)
        list.append(text);
    return isList;
}

// Splits the text after the '(' at `open` on single spaces; the item before ')' is appended there.
// "@Size(3 4)" gives ["3", "4"], and two spaces in a row give an empty item, which fails the
// callers' count checks.
QStringList splitArgs(const QString& s, qsizetype open)
{
    QStringList result;
    QString item;
    for (qsizetype i = open + 1; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u')') {
            result.append(item);
        } else if (c == u' ') {
            result.append(item);
            item.clear();
        } else {
            item.append(c);
        }
    }
    return result;
}

// The bytes of a "@ByteArray(…)" text: each escape ("\xff") one byte, as QSettings
// reads them. A character beyond Latin-1 came from the file's own bytes, read as UTF-8
// (U+FFFD for bytes that are none): it stays those bytes, where QSettings makes it a "?",
// so that bytes that are no text do not read back as the text "??".
QByteArray bytesOf(QStringView text)
{
    // A "\xe9" escape arrives as U+00E9 and becomes the byte 0xE9. A run of characters above
    // U+00FF is written back as its UTF-8 bytes, so U+20AC gives three bytes.
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (text.at(i).unicode() <= 0xff) {
            bytes += char(text.at(i++).unicode());
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && text.at(end).unicode() > 0xff)
            ++end;
        bytes += text.sliced(i, end - i).toUtf8();
        i = end;
    }
    return bytes;
}

// A value's text as QSettings reads it: "@Invalid()", "@ByteArray(…)", "@String(…)",
// "@Variant(…)" and "@DateTime(…)" (a QDataStream), "@Rect(…)", "@Size(…)",
// "@Point(…)"; "@@" for a text that starts with '@'.
QVariant variantOf(const QString& s)
{
    // Text without a leading '@' is always plain text.
    if (!s.startsWith(u'@'))
        return s;
    if (s.endsWith(u')')) {
        // 11, 8, 9 and 10 are the lengths of the prefixes "@ByteArray(", "@String(", "@Variant("
        // and "@DateTime(".
        if (s.startsWith(QLatin1String("@ByteArray(")))
            return bytesOf(QStringView(s).sliced(11).chopped(1));
        if (s.startsWith(QLatin1String("@String(")))
            return QStringView(s).sliced(8).chopped(1).toString();
        if (s.startsWith(QLatin1String("@Variant(")) || s.startsWith(QLatin1String("@DateTime("))) {
            const bool dateTime = s.at(1) == u'D';
            // The closing ')' is not cut off; the stream stops after the variant and never reads
            // it. Characters above U+00FF turn into '?' in toLatin1.
            QByteArray bytes = QStringView(s).sliced(dateTime ? 10 : 9).toLatin1();
            QDataStream stream(&bytes, QIODevice::ReadOnly);
            // The stream versions match the ones textOf writes, so a written value reads back. A
            // stream that fails leaves `result` invalid.
            stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            QVariant result;
            stream >> result;
            return result;
        }
        if (s.startsWith(QLatin1String("@Rect("))) {
            // 5 and 6 are the offsets of '(' in "@Rect(", "@Size(" and "@Point(". Arguments that
            // are not numbers become 0 through toInt.
            const QStringList a = splitArgs(s, 5);
            if (a.size() == 4)
                return QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
        } else if (s.startsWith(QLatin1String("@Size("))) {
            const QStringList a = splitArgs(s, 5);
            if (a.size() == 2)
                return QSize(a[0].toInt(), a[1].toInt());
        } else if (s.startsWith(QLatin1String("@Point("))) {
            const QStringList a = splitArgs(s, 6);
            if (a.size() == 2)
                return QPoint(a[0].toInt(), a[1].toInt());
        } else if (s == QLatin1String("@Invalid()")) {
            return {};
        }
    }
    // A form that did not match, such as "@Size(1)", falls through to here and comes back as plain
    // text.
    if (s.startsWith(QLatin1String("@@")))
        return s.sliced(1);
    return s;
}

// A list as QSettings reads it: texts, or, when an item starts with a single '@', the
// variants of every item.
QVariant variantOfList(const QStringList& items)
{
    // For example, ["@@a", "b"] gives the texts ["@a", "b"], while ["1", "@Size(3 4)"] gives the
    // variants "1" and QSize(3, 4).
    QStringList texts = items;
    for (QString& item : texts) {
        if (!item.startsWith(u'@'))
            continue;
        // A lone "@" also counts as a single '@'. Conversion then starts over from the original
        // `items`, so a "@@" already stripped from `texts` is not lost.
        if (item.size() < 2 || item.at(1) != u'@') {
            QVariantList variants;
            for (const QString& each : items)
                variants.append(variantOf(each));
            return variants;
        }
        item.remove(0, 1);
    }
    return texts;
}

// The reverse of unescapedKey: "a b/c" gives "a%20b\c", and 'é' gives "%E9". A character above
// U+00FF is written as "%U" with four hex digits.
void appendEscapedKey(const QString& key, QByteArray& out)
{
    static const char hex[] = "0123456789ABCDEF";
    for (const QChar qc : key) {
        const char16_t c = qc.unicode();
        if (c == u'/') {
            out += '\\';
        } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                   c == u'_' || c == u'-' || c == u'.') {
            out += char(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hex[(c >> shift) & 0xF];
        }
    }
}

// Values that print as text keep that text, geometry gets its own short forms, and any other type
// is written as a QDataStream inside "@Variant(" or "@DateTime(".
QString textOf(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray:
        // Each byte becomes one Latin-1 character. The escaping later writes these characters back
        // as single bytes, and bytesOf reads them back the same way.
        return QLatin1String("@ByteArray(") + QLatin1String(v.toByteArray()) + u')';
    case QMetaType::QKeySequence:
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Float:
    case QMetaType::Double: {
        QString s = v.toString();
        // A NUL character cannot survive as plain text, so the value is wrapped in "@String("
        // instead.
        if (s.contains(QChar::Null))
            return QLatin1String("@String(") + s + u')';
        // A text that starts with '@' is doubled to "@@" so that variantOf does not take it for a
        // typed form.
        if (s.startsWith(u'@'))
            s.prepend(u'@');
        return s;
    }
    case QMetaType::QRect: {
        const QRect r = v.toRect();
        return QString::asprintf("@Rect(%d %d %d %d)", r.x(), r.y(), r.width(), r.height());
    }
    case QMetaType::QSize: {
        const QSize s = v.toSize();
        return QString::asprintf("@Size(%d %d)", s.width(), s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = v.toPoint();
        return QString::asprintf("@Point(%d %d)", p.x(), p.y());
    }
    default: {
        const bool dateTime = v.userType() == QMetaType::QDateTime;
        QByteArray bytes;
        {
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            stream << v;
        }
        return QLatin1String(dateTime ? "@DateTime(" : "@Variant(") + QLatin1String(bytes) + u')';
    }
    }
}

// Escapes a value's text onto `out` and quotes the whole of what it wrote when that contains ';',
// ',' or '=', or when it starts or ends with a space.
void appendEscapedText(const QString& s, QByteArray& out)
{
    bool needsQuotes = false;
    bool escapeHexDigit = false;
    // The bytes of these forms are written as they are, every other text as UTF-8.
    const bool utf8 =
        !(s.startsWith(QLatin1String("@ByteArray(")) || s.startsWith(QLatin1String("@Variant(")) ||
          s.startsWith(QLatin1String("@DateTime(")));
    // Where this value's bytes begin, so that the quote can be put in front of them afterwards.
    const qsizetype startPos = out.size();
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    for (const QChar qc : s) {
        const char16_t c = qc.unicode();
        if (c == u';' || c == u',' || c == u'=')
            needsQuotes = true;
        // A hex digit right after a numeric escape would be read as part of it.
        if (escapeHexDigit && c < 0x80 && hexValue(char(c)) != -1) {
            // escapeHexDigit stays set here, so each following hex digit is escaped too. A NUL
            // followed by "ab" is written as "\0\x61\x62".
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeHexDigit = false;
        switch (c) {
        case u'\0':
            out += "\\0";
            escapeHexDigit = true;
            break;
        case u'\a':
            out += "\\a";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        case u'\v':
            out += "\\v";
            break;
        case u'"':
        case u'\\':
            out += '\\';
            out += char(c);
            break;
        default:
            // Control characters are always escaped. In the byte forms, characters from 0x7F up
            // are escaped as well, so that every output byte stays a single character on reading.
            if (c <= 0x1F || (c >= 0x7F && !utf8)) {
                out += "\\x" + QByteArray::number(c, 16);
                escapeHexDigit = true;
            } else if (utf8) {
                out += toUtf8(QStringView(&qc, 1));
            } else {
                out += char(c);
            }
        }
    }
    // A space at either end would be skipped or chopped on reading unless quoted.
    if (needsQuotes ||
        (startPos < out.size() && (out.at(startPos) == ' ' || out.at(out.size() - 1) == ' '))) {
        out.insert(startPos, '"');
        out += '"';
    }
}

void appendEscapedValue(const QVariant& value, QByteArray& out)
{
    const int type = value.metaType().id();
    // A one-item QVariantList is not written as items. A bare item would read back as a single
    // text, so textOf streams the whole list as a variant instead.
    if (type == QMetaType::QStringList || (type == QMetaType::QVariantList && value.toList().size() != 1)) {
        const QVariantList items = value.toList();
        // An empty list is written as "@Invalid()", which reads back as an invalid value.
        if (items.isEmpty()) {
            out += "@Invalid()";
            return;
        }
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i != 0)
                out += ", ";
            appendEscapedText(textOf(items.at(i)), out);
        }
        return;
    }
    appendEscapedText(textOf(value), out);
}

// Clears `clean` and keeps the earliest offset seen, whatever order the calls come in.
void markUnclean(IniText::Reading& reading, qsizetype at)
{
    reading.clean = false;
    if (reading.uncleanAt < 0 || at < reading.uncleanAt)
        reading.uncleanAt = at;
}

// Group names match "general" in any case.
bool isGeneral(QByteArrayView name)
{
    return name.compare("general", Qt::CaseInsensitive) == 0;
}

} // namespace

IniText::Reading IniText::read(QByteArrayView text)
{
    Reading reading;
    // The part of the text under each group line. A UTF-8 byte order mark is skipped
    // when the group lines are looked for, but the part before the first group line
    // keeps it: a line that holds nothing else is no entry (QSettings reports a format
    // error), a key that starts with it has it dropped.
    struct Part
    {
        qsizetype from = 0;
        qsizetype to = 0;
    };
    QMap<QString, QList<Part>> parts; // by group: "" or "name/"
    QString section;
    qsizetype partStart = 0;
    // The first part still starts at 0, so it includes the byte order mark.
    qsizetype pos = text.startsWith("\xef\xbb\xbf") ? 3 : 0;
    Line line;
    while (nextLine(text, pos, line)) {
        const QByteArrayView body = text.sliced(line.start, line.length);
        // The first pass only looks for group lines; entries are read in the second pass.
        if (!body.startsWith('['))
            continue;
        // The bytes from the end of the last group line up to this one belong to the group that
        // was current.
        parts[section].append({partStart, line.start});
        if (!standsAlone(body))
            markUnclean(reading, line.start);
        qsizetype close = body.indexOf(']');
        if (close < 0) {
            markUnclean(reading, line.start);
            close = body.size();
        } else if (!body.sliced(close + 1).trimmed().isEmpty()) {
            markUnclean(reading, line.start);
        }
        const QByteArrayView name = body.first(close).sliced(1).trimmed();
        // "[General]" means no group at all, while "[%General]" names a real group called
        // "General", as write produces it.
        if (isGeneral(name))
            section.clear();
        else if (name.compare("%general", Qt::CaseInsensitive) == 0)
            section = QString::fromLatin1(name.sliced(1)) + u'/';
        else
            section = unescapedKey(name) + u'/';
        // The group's part starts right after its header line.
        partStart = pos;
    }
    parts[section].append({partStart, text.size()});

    // QSettings reads the groups in the order of their names, the parts of one group in
    // the order of the text; of the lines that name one setting, the last one read counts.
    for (auto group = parts.constBegin(); group != parts.constEnd(); ++group) {
        // For example, "[b] x=1 [a] y=2 [b] z=3", one entry per line, is read as the empty part,
        // then y=2, then x=1 and z=3.
        for (const Part& part : group.value()) {
            const QByteArrayView data = text.sliced(part.from, part.to - part.from);
            qsizetype at = 0;
            while (nextLine(data, at, line)) {
                const QByteArrayView body = data.sliced(line.start, line.length);
                // `end` reaches past a trailing comment, so the entry's bytes and the standsAlone
                // check both include it.
                qsizetype end = line.start + line.length;
                // A comment after the line goes with it.
                if (end < data.size() && data.at(end) == ';')
                    while (end < data.size() && data.at(end) != '\n' && data.at(end) != '\r')
                        ++end;
                if (!standsAlone(data.sliced(line.start, end - line.start)))
                    markUnclean(reading, part.from + line.start);
                // A line with no '=' outside quotes names nothing; it is unclean unless it is a
                // comment.
                if (line.equals < 0) {
                    if (!body.startsWith(';'))
                        markUnclean(reading, part.from + line.start);
                    continue;
                }
                const qsizetype equals = line.equals - line.start;
                // `equals` is made relative to `body`; the key is trimmed of blanks on both sides.
                const QByteArrayView key = body.first(equals).trimmed();
                const QString setting = group.key() + unescapedKey(key);
                QString value;
                QStringList list;
                const bool isList = unescapedValue(body.sliced(equals + 1), value, list);
                // A later line for the same setting replaces the value from an earlier one.
                reading.settings.insert(setting, isList ? variantOfList(list) : variantOf(value));
                // The entry's group is the group name without its trailing '/'. Offsets are moved
                // from the part into the whole text.
                reading.entries.append({setting, group.key().chopped(group.key().isEmpty() ? 0 : 1),
                                        part.from + line.start, part.from + end});
            }
        }
    }
    // The second pass goes group by group, so the entries are put back into text order here.
    std::sort(reading.entries.begin(), reading.entries.end(),
              [](const Entry& a, const Entry& b) { return a.start < b.start; });
    return reading;
}

// "a/b/c" gives "a"; "k" gives an empty string.
QString IniText::sectionOf(const QString& setting)
{
    const qsizetype slash = setting.indexOf(u'/');
    return slash < 0 ? QString() : setting.first(slash);
}

QByteArray IniText::write(const QSettings::SettingsMap& settings,
                          const std::function<QByteArray(const QString& setting)>& keptLine)
{
    // The keys of each group, by their names; a later setting of the same key replaces
    // an earlier one.
    QMap<QString, QMap<QString, QString>> sections; // group -> key -> setting
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it) {
        const QString& setting = it.key();
        const qsizetype slash = setting.indexOf(u'/');
        sections[slash < 0 ? QString() : setting.first(slash)].insert(
            slash < 0 ? setting : setting.sliced(slash + 1), setting);
    }
    QByteArray out;
    for (auto section = sections.constBegin(); section != sections.constEnd(); ++section) {
        QByteArray header;
        // A group named "General" in any case becomes "[%General]", so that it is not read as the
        // settings without a group.
        appendEscapedKey(section.key(), header);
        if (header.isEmpty())
            header = "[General]";
        else if (header.compare("general", Qt::CaseInsensitive) == 0)
            header = "[%General]";
        else
            header = '[' + header + ']';
        // Every group after the first is set off by an empty line.
        if (section != sections.constBegin())
            out += '\n';
        out += header + '\n';
        for (auto key = section->constBegin(); key != section->constEnd(); ++key) {
            // A kept line is written as given; nothing checks that it reads back as the setting it
            // replaces.
            const QByteArray kept = keptLine ? keptLine(key.value()) : QByteArray();
            if (!kept.isEmpty()) {
                out += kept;
            } else {
                appendEscapedKey(key.key(), out);
                out += '=';
                appendEscapedValue(settings.value(key.value()), out);
            }
            out += '\n';
        }
    }
    return out;
}

// Compares a plain line-by-line view of the text with the entries `reading` found. A line counts
// as read as written when an entry for the same setting starts exactly at its first non-blank
// byte, and that entry either ends within the line or, though it runs on, stands alone.
QStringList IniText::settingsNotReadAsWritten(QByteArrayView text, const Reading& reading)
{
    QHash<qsizetype, const Entry*> entryAt;
    for (const Entry& entry : reading.entries)
        entryAt.insert(entry.start, &entry);
    QStringList settings;
    QString group; // "" or "name/", as the group lines stand
    const qsizetype n = text.size();
    // The byte order mark is skipped as in read, so offsets stay comparable with the entries.
    qsizetype pos = text.startsWith("\xef\xbb\xbf") ? 3 : 0;
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && text.at(end) != '\n' && text.at(end) != '\r')
            ++end;
        qsizetype start = pos;
        while (start < end && (text.at(start) == ' ' || text.at(start) == '\t'))
            ++start;
        // CR LF yields an empty line between the two bytes, which the empty check below skips.
        pos = end + 1;
        const QByteArrayView body = text.sliced(start, end - start);
        if (body.isEmpty() || body.startsWith(';'))
            continue;
        if (body.startsWith('[')) {
            const qsizetype close = body.indexOf(']');
            const QByteArrayView name = body.first(close < 0 ? body.size() : close).sliced(1).trimmed();
            group = isGeneral(name) ? QString() : unescapedKey(name) + u'/';
            continue;
        }
        // The first '=' is taken as it stands, whether or not it is inside quotes, because these
        // lines are read without quoting.
        const qsizetype equals = body.indexOf('=');
        const QByteArrayView key = equals < 0 ? QByteArrayView() : body.first(equals).trimmed();
        if (key.isEmpty())
            continue;
        const QString setting = group + unescapedKey(key);
        const Entry* entry = entryAt.value(start);
        // For example, if a quote opened on the line "a=\"x" closes on the next line, "b=2\"",
        // read gives one entry for a that covers both lines. a passes here, but b has no entry at
        // its own start and is reported.
        if (entry && entry->setting == setting &&
            (entry->end <= end || standsAlone(text.sliced(entry->start, entry->end - entry->start))))
            continue;
        // Each setting is listed once, in the order of its first line that is not read as written.
        if (!settings.contains(setting))
            settings.append(setting);
    }
    return settings;
}

int IniText::lineNumberAt(QByteArrayView text, qsizetype offset)
{
    int line = 1;
    for (qsizetype i = 0; i < offset && i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text.at(i + 1) != '\n')))
            ++line;
    }
    return line;
}

bool IniText::standsAlone(QByteArrayView line)
{
    // A probe line is appended after the given line. If nothing in `line` runs on, nextLine finds
    // the probe intact, just past the added line break.
    const QByteArray text = line.toByteArray() + "\nz=1\n";
    qsizetype pos = 0;
    Line next;
    while (nextLine(text, pos, next)) {
        // The first line that starts beyond `line` must be exactly the probe "z=1", starting one
        // byte after it. A blank or comment-only `line` reaches this point at once, so it stands
        // alone.
        if (next.start > line.size())
            return next.start == line.size() + 1 && next.length == 3;
        // A line that crosses the end of `line` means a quote or escape carried it into the probe.
        // For example, "a=\"x" fails, and so does "a=1" with a backslash at its end.
        if (next.start + next.length > line.size())
            return false;
    }
    return false;
}
