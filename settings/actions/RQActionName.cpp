#include "settings/actions/RQActionName.h"

#include "settings/actions/RQActionNameTrimCharacters.h"

namespace {

// `text` with only the code points that `keep` accepts; whole code points, so that
// characters outside the basic plane stay whole.
template <typename Keep> QString keptCodePoints(const QString& text, Keep keep)
{
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char32_t c =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                : char32_t(text.at(i).unicode());
        const int units = QChar::requiresSurrogates(c) ? 2 : 1;
        if (keep(c))
            kept += text.mid(i, units);
        i += units - 1;
    }
    return kept;
}

} // namespace

QString RQActionName::deleteCharacters(const QString& text)
{
    if (text.isEmpty())
        return QString();
    // One form for what reads alike: compatibility characters (full-width letters,
    // ligatures) as their plain letters, accents composed, case folded.
    const QString folded = text.normalized(QString::NormalizationForm_KC)
                               .toCaseFolded()
                               .normalized(QString::NormalizationForm_KC);
    const QString kept =
        keptCodePoints(folded, [](char32_t c) { return QChar::isLetterOrNumber(c) || QChar::isMark(c); });
    // A mark that followed a removed character may now compose with the letter before it.
    return kept.isEmpty() ? QStringLiteral("") : kept.normalized(QString::NormalizationForm_KC);
}

bool RQActionName::matches(const QString& name, const QString& wanted)
{
    const QString normal = deleteCharacters(name);
    return !normal.isEmpty() && normal == deleteCharacters(wanted);
}

QString RQActionName::trimmed(const QString& text)
{
    // Control characters (a pasted tab or line break) are no part of a name.
    QString name =
        keptCodePoints(text, [](char32_t c) { return QChar::category(c) != QChar::Other_Control; });
    // Blanks and trim characters may follow each other at an end: "@ Home !".
    for (QString before; name != before;) {
        before = name;
        name = RQActionNameTrimCharacters::trim(name).trimmed();
    }
    return name;
}
