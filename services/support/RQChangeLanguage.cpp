/*
 * Keeps the interface language code in user defaults and the matching language bundle in a
 * process-wide shared pointer. initUserLanguage must run before localizedString returns anything.
 * It reads the stored code, replaces an unsupported one with a code derived from the first
 * preferred system language, stores that code and loads its bundle. setUserLanguage stores the
 * code and reloads the bundle only when the code changes.
 */
#include "services/support/RQChangeLanguage.h"

#include "platform/foundation/UserDefaults.h"

namespace {

const QString kLanguageKey = QStringLiteral("LocalLanguageKey");

// The codes the application has texts for; any other stored code counts as none.
bool isInterfaceLanguage(const QString& code)
{
    // "zh-HK" is in this list although languageCodeForPreferredLanguage never returns it, so only
    // a code stored some other way can be "zh-HK".
    static const QStringList codes = {QStringLiteral("en"), QStringLiteral("zh-Hans"),
                                      QStringLiteral("zh-Hant"), QStringLiteral("zh-HK"),
                                      QStringLiteral("ja")};
    return codes.contains(code);
}

std::shared_ptr<const LanguageBundle>& currentBundle()
{
    // A function-local static shared by every call; it stays null until loadBundle runs and
    // becomes null again after reset.
    static std::shared_ptr<const LanguageBundle> bundle;
    return bundle;
}

} // namespace

QString RQChangeLanguage::languageCodeForPreferredLanguage(const QString& preferred)
{
    if (preferred.startsWith(QLatin1String("en")))
        return QStringLiteral("en");
    if (preferred.startsWith(QLatin1String("zh-Hans")))
        return QStringLiteral("zh-Hans");
    // Hong Kong and Traditional Chinese preferences both map to "zh-Hant".
    if (preferred.startsWith(QLatin1String("zh-HK")) || preferred.startsWith(QLatin1String("zh-Hant")))
        return QStringLiteral("zh-Hant");
    if (preferred.startsWith(QLatin1String("ja")))
        return QStringLiteral("ja");
    return QStringLiteral("en");
}

void RQChangeLanguage::loadBundle(const QString& code)
{
    currentBundle() = LanguageBundle::bundleForLanguage(code);
}

void RQChangeLanguage::initUserLanguage()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    QString code = defaults.stringForKey(kLanguageKey);
    if (!isInterfaceLanguage(code)) {
        const QStringList preferred = defaults.stringArrayForKey(QStringLiteral("AppleLanguages"));
        // value(0) gives an empty text when the list is empty, and that text falls through to
        // "en".
        code = languageCodeForPreferredLanguage(preferred.value(0));
        defaults.setObject(code, kLanguageKey);
        defaults.synchronize();
    }
    loadBundle(code);
}

QString RQChangeLanguage::userLanguage()
{
    return UserDefaults::standardUserDefaults().stringForKey(kLanguageKey);
}

void RQChangeLanguage::setUserLanguage(const QString& code)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // An unchanged code returns early without reloading the bundle; the code is not checked
    // against the supported list.
    if (code == defaults.stringForKey(kLanguageKey))
        return;
    defaults.setObject(code, kLanguageKey);
    defaults.synchronize();
    loadBundle(code);
}

std::shared_ptr<const LanguageBundle> RQChangeLanguage::bundle()
{
    return currentBundle();
}

QString RQChangeLanguage::localizedString(const QString& key)
{
    // Copying the shared pointer keeps the bundle alive for the lookup even if loadBundle replaces
    // it meanwhile.
    const auto b = currentBundle();
    if (!b)
        return {};
    return b->localizedStringForKey(key, QString(), QStringLiteral("InfoPlist"));
}

void RQChangeLanguage::reset()
{
    currentBundle().reset();
}
