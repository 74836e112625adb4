/*
 * Builds, once, a sorted set of distinct trim characters from a fixed source text, and strips the
 * set's characters from both ends of a text.
 */
#include "settings/actions/RQActionNameTrimCharacters.h"

#include <algorithm>

const QString& RQActionNameTrimCharacters::sourceText()
{
    static const QString text =
        QStringLiteral(u"~,￥,#,&,*,<,>,《,》,(,),[,],{,},【,】,^,@,/"
                       u",￡,¤,,|,§,¨,「,」,『,』,￠,￢,￣,（,）,——,+,|,$,_,€,¥,？,/,|,，,。,!,！");
    return text;
}

const QString& RQActionNameTrimCharacters::characters()
{
    // Sorting and dropping repeats (the "," separators, the repeated "|" and "/") lets contains()
    // use a binary search over UTF-16 units.
    static const QString set = [] {
        QString s = sourceText();
        std::sort(s.begin(), s.end());
        s.erase(std::unique(s.begin(), s.end()), s.end());
        return s;
    }();
    return set;
}

bool RQActionNameTrimCharacters::contains(QChar c)
{
    const QString& set = characters();
    return std::binary_search(set.cbegin(), set.cend(), c);
}

QString RQActionNameTrimCharacters::trim(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Blanks stop both loops: "@ Home !" gives " Home ", and RQActionName::trimmed() repeats the
    // trim.
    while (begin < end && contains(text.at(begin)))
        ++begin;
    while (end > begin && contains(text.at(end - 1)))
        --end;
    // Nothing removed returns the text itself rather than a copy made with mid().
    if (begin == 0 && end == text.size())
        return text;
    return text.mid(begin, end - begin);
}
