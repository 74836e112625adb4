/*
 * Checks RQKeychainTool against a keychain store whose items map is keyed by service and account
 * and whose refuseWrites flag makes writes fail. The device identifier is made on the first call,
 * stored once as UTF-8 under the udid name, and returned unchanged afterwards. It is replaced when
 * the stored bytes are empty or unreadable, and made again on the next call after a refused write.
 * The last tests cover save, load and delete_ of a service's own item, and passwords kept under
 * the mouse_keyAccount account.
 */
#include "services/support/RQKeychainTool.h"

#include "doubles/FakeKeychainStore.h"
#include "support/LogCapture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const QString udid = QStringLiteral("com.myapp.udid.test");
// Identifier items use the name as both service and account, so this key finds the single item
// that is written.
const FakeKeychainStore::Key udidItem{udid, udid};

bool isUpperCaseUuid(const QString& text)
{
    // Accepts only upper-case hex with hyphens at fixed places, 4 opening the third group and 8,
    // 9, A or B opening the fourth, so a lower-case or differently laid out identifier fails. It
    // is static, so it is compiled once.
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));
    return form.match(text).hasMatch();
}

} // namespace

TEST(RQKeychainToolTest, DeviceIdentifierIsMadeOnceAndKept)
{
    FakeKeychainStore keychain;
    const std::optional<QString> first = RQKeychainTool::getDeviceIDInKeychain(keychain);
    ASSERT_TRUE(first);
    EXPECT_TRUE(isUpperCaseUuid(*first)) << first->toStdString();
    // One item, service and account both the name, the identifier as UTF-8 text.
    ASSERT_EQ(keychain.items.size(), 1);
    EXPECT_EQ(keychain.items.value(udidItem), first->toUtf8());

    // Later calls must return the same value and add no item; a change would mean the identifier
    // is made again on each call.
    EXPECT_EQ(RQKeychainTool::getDeviceIDInKeychain(keychain), first);
    EXPECT_EQ(RQKeychainTool::getDeviceIDInKeychain(keychain), first);
    EXPECT_EQ(keychain.items.size(), 1);
}

TEST(RQKeychainToolTest, EmptyOrUnreadableItemIsReplaced)
{
    const struct
    {
        const char* name;
        QByteArray stored;
        bool unarchiveLogged;
    } cases[] = {
        {"empty text", QByteArray(), false},
        {"not UTF-8", QByteArray("\xff\xfe\x00\x41", 4), true},
        {"a lone surrogate", QByteArray("\xed\xa0\x80", 3), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeKeychainStore keychain;
        keychain.items.insert(udidItem, c.stored);
        LogCapture log;
        // load succeeds on the empty case but not on the undecodable ones; either way
        // getDeviceIDInKeychain must then write a fresh identifier over the old bytes.
        EXPECT_EQ(RQKeychainTool::load(keychain, udid).has_value(), !c.unarchiveLogged);
        const std::optional<QString> id = RQKeychainTool::getDeviceIDInKeychain(keychain);
        ASSERT_TRUE(id);
        EXPECT_TRUE(isUpperCaseUuid(*id));
        EXPECT_EQ(keychain.items.value(udidItem), id->toUtf8());
        // In the unreadable cases two failure lines are expected, one for each read of the bad
        // item.
        EXPECT_EQ(log.linesWith(QStringLiteral("Unarchive of com.myapp.udid.test failed: ")).size(),
                  c.unarchiveLogged ? 2 : 0)
            << log.text().toStdString();
    }
}

TEST(RQKeychainToolTest, RefusedAddGivesNothingAndTheNextCallTriesAgain)
{
    FakeKeychainStore keychain;
    keychain.refuseWrites = true;
    // With writes refused no identifier can be kept, so none is returned.
    EXPECT_FALSE(RQKeychainTool::getDeviceIDInKeychain(keychain));
    EXPECT_TRUE(keychain.items.isEmpty());

    keychain.refuseWrites = false;
    const std::optional<QString> id = RQKeychainTool::getDeviceIDInKeychain(keychain);
    ASSERT_TRUE(id);
    EXPECT_TRUE(isUpperCaseUuid(*id));
    EXPECT_EQ(RQKeychainTool::getDeviceIDInKeychain(keychain), id);
}

TEST(RQKeychainToolTest, SaveReplacesLoadReadsDeleteRemovesOnlyThatItem)
{
    FakeKeychainStore keychain;
    RQKeychainTool::save(keychain, QStringLiteral("svc"), QStringLiteral("первый 値"));
    RQKeychainTool::save(keychain, QStringLiteral("svc"), QStringLiteral("second"));
    RQKeychainTool::save(keychain, QStringLiteral("other"), QStringLiteral("kept"));
    // The second save overwrote the non-ASCII first value under svc without adding an item, which
    // leaves two items in all.
    EXPECT_EQ(RQKeychainTool::load(keychain, QStringLiteral("svc")), QStringLiteral("second"));
    EXPECT_EQ(keychain.items.size(), 2);

    RQKeychainTool::delete_(keychain, QStringLiteral("svc"));
    EXPECT_FALSE(RQKeychainTool::load(keychain, QStringLiteral("svc")));
    EXPECT_EQ(RQKeychainTool::load(keychain, QStringLiteral("other")), QStringLiteral("kept"));
    // Deleting an item that is already gone changes nothing and leaves other's item in place.
    RQKeychainTool::delete_(keychain, QStringLiteral("svc"));
    EXPECT_EQ(keychain.items.size(), 1);
}

TEST(RQKeychainToolTest, PasswordsLiveUnderTheMouseAccount)
{
    FakeKeychainStore keychain;
    EXPECT_TRUE(RQKeychainTool::savePassword(keychain, QStringLiteral("pässwörd"), QStringLiteral("svc")));
    EXPECT_EQ(keychain.items.value({QStringLiteral("svc"), QStringLiteral("mouse_keyAccount")}),
              QStringLiteral("pässwörd").toUtf8());
    EXPECT_EQ(RQKeychainTool::getPasswordWithService(keychain, QStringLiteral("svc"),
                                                     QStringLiteral("mouse_keyAccount")),
              QStringLiteral("pässwörd"));
    // The service's own item (account = service) is another item.
    EXPECT_FALSE(RQKeychainTool::load(keychain, QStringLiteral("svc")));
    EXPECT_FALSE(
        RQKeychainTool::getPasswordWithService(keychain, QStringLiteral("svc"), QStringLiteral("someone")));

    keychain.refuseWrites = true;
    // A refused write makes savePassword return false and leaves the earlier password readable.
    EXPECT_FALSE(RQKeychainTool::savePassword(keychain, QStringLiteral("new"), QStringLiteral("svc")));
    EXPECT_EQ(RQKeychainTool::getPasswordWithService(keychain, QStringLiteral("svc"),
                                                     QStringLiteral("mouse_keyAccount")),
              QStringLiteral("pässwörd"));
}
