// The Secret Service keychain on a session bus that does not exist.
#include "platform/linux/SecretServiceKeychainStore.h"
#include "services/support/RQKeychainTool.h"
#include "support/LogCapture.h"

#include <QDir>

#include <gtest/gtest.h>

TEST(KeychainWithoutSecretServiceTest, EveryOperationFailsAsARefusedKeychainAndIsLoggedOnce)
{
    // Before the first keychain call of this process, so the bus connection uses it.
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            QStringLiteral("unix:path=%1/no-such-bus").arg(QDir::tempPath()).toUtf8());
    SecretServiceKeychainStore keychain;
    LogCapture log;
    EXPECT_FALSE(keychain.setPassword(QStringLiteral("svc"), QStringLiteral("acct"), "secret-value"));
    EXPECT_FALSE(keychain.password(QStringLiteral("svc"), QStringLiteral("acct")));
    EXPECT_FALSE(keychain.deletePassword(QStringLiteral("svc"), QStringLiteral("acct")));
    EXPECT_FALSE(RQKeychainTool::getDeviceIDInKeychain(keychain));
    EXPECT_FALSE(RQKeychainTool::savePassword(keychain, QStringLiteral("pw"), QStringLiteral("svc")));

    const QStringList reported = log.linesWith(QStringLiteral("cannot be used"));
    ASSERT_EQ(reported.size(), 1) << log.text().toStdString();
    EXPECT_TRUE(reported.first().startsWith(QStringLiteral("vexo.keychain: ")));
    EXPECT_FALSE(log.text().contains(QStringLiteral("secret-value")));
}
