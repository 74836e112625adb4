/*
 * Returns the stored search engine when it is one of the two known names. Otherwise, including for
 * an empty or unknown stored string, it returns Baidu when K_IpLocation is set and Google when it
 * is not.
 */
#include "settings/RQSearchEngine.h"

#include "platform/foundation/UserDefaults.h"

QStringList RQSearchEngine::engines()
{
    return {QStringLiteral("Baidu"), QStringLiteral("Google")};
}

QString RQSearchEngine::engineInUse()
{
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QString stored = defaults.stringForKey(QStringLiteral("K_searchEngineString"));
    if (engines().contains(stored))
        return stored;
    return defaults.boolForKey(QStringLiteral("K_IpLocation")) ? QStringLiteral("Baidu")
                                                               : QStringLiteral("Google");
}
