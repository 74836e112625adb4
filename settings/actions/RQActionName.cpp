#include "settings/actions/RQActionName.h"

#include "settings/actions/RQActionNameTrimCharacters.h"

QString RQActionName::deleteCharacters(const QString& text)
{
    if (text.isEmpty())
        return QString();
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Whole code points, so letters outside the basic plane stay.
        const char32_t c =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                : char32_t(text.at(i).unicode());
        const int units = QChar::requiresSurrogates(c) ? 2 : 1;
        if (QChar::isLetterOrNumber(c) || QChar::isMark(c))
            kept += text.mid(i, units);
        i += units - 1;
    }
    return kept.isEmpty() ? QStringLiteral("") : kept.toLower();
}

bool RQActionName::matches(const QString& name, const QString& wanted)
{
    const QString normal = deleteCharacters(name);
    return !normal.isEmpty() && normal == deleteCharacters(wanted);
}

QString RQActionName::trimmed(const QString& text)
{
    // Blanks and trim characters may follow each other at an end: "@ Home !".
    QString name = text;
    for (QString before; name != before;) {
        before = name;
        name = RQActionNameTrimCharacters::trim(name).trimmed();
    }
    return name;
}
