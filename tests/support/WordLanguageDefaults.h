#pragma once

#include <QString>

#include <optional>

// The language pair of the word translation in the standard user defaults
// ("k_wordOriginalTranslationValue", "k_wordTargetTranslationValue"): each one set to its
// value, or removed where it has none.
class WordLanguageDefaults
{
public:
    static void write(const std::optional<QString>& source, const std::optional<QString>& target);
};
