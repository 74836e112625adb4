/*
 * Writes the word translation's source and target languages into the standard user defaults, each
 * key set from its value or removed when there is none, so a test starts from a known pair.
 */
#include "support/WordLanguageDefaults.h"

#include "platform/foundation/UserDefaults.h"

void WordLanguageDefaults::write(const std::optional<QString>& source, const std::optional<QString>& target)
{
    UserDefaults& d = UserDefaults::standardUserDefaults();
    if (source)
        d.setObject(*source, QStringLiteral("k_wordOriginalTranslationValue"));
    else
        d.removeObjectForKey(QStringLiteral("k_wordOriginalTranslationValue"));
    if (target)
        d.setObject(*target, QStringLiteral("k_wordTargetTranslationValue"));
    else
        d.removeObjectForKey(QStringLiteral("k_wordTargetTranslationValue"));
}
