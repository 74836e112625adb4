/*
 * Writes the three user-default keys that make a start look like a later one in `country`. Only
 * "CN" sets K_IpLocation to YES; any other code sets it to NO.
 */
#include "support/LaterStartDefaults.h"

#include "platform/foundation/UserDefaults.h"

void LaterStartDefaults::write(const QByteArray& country)
{
    UserDefaults& d = UserDefaults::standardUserDefaults();
    d.setObject(QStringLiteral("第一次已经初始化"), QStringLiteral("k_firstUse"));
    d.setObject(QString::fromLatin1(country), QStringLiteral("CountriesCode"));
    d.setObject(country == "CN" ? QStringLiteral("YES") : QStringLiteral("NO"),
                QStringLiteral("K_IpLocation"));
}
