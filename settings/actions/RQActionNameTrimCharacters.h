#pragma once

#include <QChar>
#include <QString>

// The characters that a user action's name loses at both of its ends: symbols and
// punctuation of Latin and CJK texts, made from the text
// "~,￥,#,&,*,<,>,《,》,(,),[,],{,},【,】,^,@,/,￡,¤,,|,§,¨,「,」,『,』,￠,￢,￣,（,）,——,+,|,$,_,€,¥,？,/,|,，,。,!,！"
// (the comma included). Characters inside a name stay.
class RQActionNameTrimCharacters
{
public:
    // The text the set is made of.
    static const QString& sourceText();
    // The distinct characters of the set, in ascending order.
    static const QString& characters();
    static bool contains(QChar c);
    // `text` without the set's characters at its start and its end.
    static QString trim(const QString& text);
};
