#pragma once

#include "platform/foundation/LanguageBundle.h"

#include <QString>

#include <memory>

// The interface language, chosen inside the application: its code is kept in the
// user default "LocalLanguageKey" and its strings tables in the bundle "<code>.lproj".
class RQChangeLanguage
{
public:
    static void initUserLanguage();
    static QString userLanguage(); // null when none is stored
    static void setUserLanguage(const QString& code);
    static std::shared_ptr<const LanguageBundle> bundle();

    // The interface language derived from a preferred system language ("en-GB" -> "en").
    static QString languageCodeForPreferredLanguage(const QString& preferred);

    // The text of `key` in the strings table "InfoPlist" of the current bundle: the key
    // itself when the table lacks it, nothing when there is no bundle.
    static QString localizedString(const QString& key);

    // Forgets the loaded bundle (tests).
    static void reset();

private:
    static void loadBundle(const QString& code);
};
