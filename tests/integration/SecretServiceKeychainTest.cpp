// The keychain on a real Secret Service: gnome-keyring-daemon on the private session bus
// of dbus-run-session, checked from outside with secret-tool.
#include "platform/linux/SecretServiceKeychainStore.h"
#include "services/support/RQKeychainTool.h"
#include "support/GnomeKeyringRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// Builds the attribute pairs secret-tool matches on, as alternating key and value arguments.
QStringList attributes(const QString& service, const QString& account)
{
    return {QStringLiteral("service"), service, QStringLiteral("account"), account};
}

class SecretServiceKeychainTest : public ::testing::Test
{
protected:
    // The rig starts once for the whole suite; its result and error are kept so each test's SetUp
    // fails with the reason.
    static void SetUpTestSuite()
    {
        rig = new GnomeKeyringRig;
        QString error;
        started = rig->start(&error);
        startError = error;
    }
    static void TearDownTestSuite()
    {
        delete rig;
        rig = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(started) << startError.toStdString(); }

    static inline GnomeKeyringRig* rig = nullptr;
    static inline bool started = false;
    static inline QString startError;
    SecretServiceKeychainStore keychain;
};

} // namespace

TEST_F(SecretServiceKeychainTest, StoredPasswordIsFoundBySecretToolAndDeleteRemovesIt)
{
    const QString service = QStringLiteral("vexo.test.service");
    const QString account = QStringLiteral("mouse_keyAccount");
    LogCapture log;
    // A value with non-ASCII characters checks that it travels as UTF-8 bytes unchanged through
    // both the store and secret-tool.
    ASSERT_TRUE(keychain.setPassword(service, account, QStringLiteral("geheim — 秘密").toUtf8()));
    EXPECT_EQ(GnomeKeyringRig::lookup(attributes(service, account)),
              QStringLiteral("geheim — 秘密").toUtf8());
    EXPECT_EQ(keychain.password(service, account), QStringLiteral("geheim — 秘密").toUtf8());

    // Storing again replaces the item instead of adding a second one.
    ASSERT_TRUE(keychain.setPassword(service, account, "second"));
    EXPECT_EQ(GnomeKeyringRig::lookup(attributes(service, account)), QByteArray("second"));
    // Another account of the same service is another item.
    EXPECT_FALSE(keychain.password(service, QStringLiteral("someone else")));

    EXPECT_TRUE(keychain.deletePassword(service, account));
    EXPECT_FALSE(GnomeKeyringRig::lookup(attributes(service, account)));
    EXPECT_FALSE(keychain.password(service, account));
    // Deleting an item that no longer exists returns false.
    EXPECT_FALSE(keychain.deletePassword(service, account));
    // Nothing failed, so nothing was reported; the secret never reached the log.
    EXPECT_TRUE(log.linesWith(QStringLiteral("cannot be used")).isEmpty()) << log.text().toStdString();
    EXPECT_FALSE(log.text().contains(QStringLiteral("geheim")));
}

TEST_F(SecretServiceKeychainTest, DeviceIdentifierSurvivesInTheKeyring)
{
    const QString udid = QStringLiteral("com.myapp.udid.test");
    // The first call stores a new identifier under an item whose service and account are both the
    // udid key.
    const std::optional<QString> id = RQKeychainTool::getDeviceIDInKeychain(keychain);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->size(), 36);
    EXPECT_EQ(GnomeKeyringRig::lookup(attributes(udid, udid)), id->toUtf8());
    // A second store object (as after a restart) reads the same item.
    SecretServiceKeychainStore again;
    // A fresh store object returns the identifier already in the keyring instead of making a new
    // one.
    EXPECT_EQ(RQKeychainTool::getDeviceIDInKeychain(again), id);

    RQKeychainTool::delete_(keychain, udid);
    EXPECT_FALSE(GnomeKeyringRig::lookup(attributes(udid, udid)));
    // Once the item is deleted, the next call makes and stores a different identifier.
    const std::optional<QString> fresh = RQKeychainTool::getDeviceIDInKeychain(keychain);
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, id);
    // Removes the item so it does not remain in the keyring for later runs.
    RQKeychainTool::delete_(keychain, udid);
}

TEST_F(SecretServiceKeychainTest, ItemsOfOtherSchemasAreLeftAlone)
{
    const QString service = QStringLiteral("vexo.test.foreign");
    // Another program's item with the same attribute values (secret-tool's generic schema):
    // never read, replaced or deleted through ours.
    ASSERT_TRUE(GnomeKeyringRig::store(attributes(service, service), "theirs"));
    EXPECT_FALSE(keychain.password(service, service));
    EXPECT_FALSE(keychain.deletePassword(service, service));
    RQKeychainTool::save(keychain, service, QStringLiteral("ours"));
    EXPECT_EQ(RQKeychainTool::load(keychain, service), QStringLiteral("ours"));
    RQKeychainTool::delete_(keychain, service);
    EXPECT_FALSE(RQKeychainTool::load(keychain, service));
    // The foreign item is still there with its own value after our save, load and delete.
    EXPECT_EQ(GnomeKeyringRig::lookup(attributes(service, service)), QByteArray("theirs"));
}

TEST_F(SecretServiceKeychainTest, BytesThatAreNotUtf8AreKeptAndReadAsNothing)
{
    const QString service = QStringLiteral("vexo.test.bytes");
    // The bytes include a zero byte and are not valid UTF-8; the store keeps and returns them
    // unchanged.
    ASSERT_TRUE(keychain.setPassword(service, service, QByteArray("\xff\xfe\x00\x41", 4)));
    EXPECT_EQ(keychain.password(service, service), QByteArray("\xff\xfe\x00\x41", 4));
    EXPECT_EQ(GnomeKeyringRig::lookup(attributes(service, service)), QByteArray("\xff\xfe\x00\x41", 4));
    LogCapture log;
    // load reads the item as a string, so it returns nothing for these bytes and logs one failure
    // line naming the service.
    EXPECT_FALSE(RQKeychainTool::load(keychain, service));
    EXPECT_EQ(log.linesWith(QStringLiteral("Unarchive of vexo.test.bytes failed: ")).size(), 1);
    RQKeychainTool::delete_(keychain, service);
    EXPECT_FALSE(GnomeKeyringRig::lookup(attributes(service, service)));
}
