#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// Text-to-value rules of Foundation's NSString, which the stored settings and the
// cloud replies rely on. Qt's own conversions differ: "18abc".toInt() fails and
// QVariant("NO").toBool() is true.
class FoundationText
{
public:
    // A leading decimal number ("18abc" -> 18, " -3" -> -3, "zh_cn" -> 0), clamped to the type.
    static int intValue(const QString& text);
    static qint64 integerValue(const QString& text);
    static double doubleValue(const QString& text);
    // YES on a leading "Y", "y", "T", "t" or a digit 1-9, after white space, a sign and zeros.
    static bool boolValue(const QString& text);
    // containsString: an empty needle is never contained.
    static bool containsString(const QString& text, const QString& needle);
    // The text that "%@" prints for a value: "(null)" for nothing.
    static QString describe(const QVariant& value);
    // A strings-table format with its texts put in, in one pass ("%@" the next text,
    // "%2$@" the second, "%%" a percent sign), so that no text put in is read for a
    // placeholder; a placeholder without its text is left out.
    static QString format(const QString& format, const QStringList& texts);
    // Reads a stored value as a flag: booleans and numbers as they are, texts by boolValue.
    static bool flagValue(const QVariant& value);
};
