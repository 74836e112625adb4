#pragma once

#include "platform/KeychainStore.h"

#include <QString>

#include <optional>

// Small values in the user's keychain, above all a device identifier: a random UUID made
// once and kept under the service "com.myapp.udid.test". Values are stored as UTF-8 text.
// Class-level operations on the keychain they are given.
class RQKeychainTool
{
public:
    // The item a service name stands for: its service and its account are both the name.
    struct Query
    {
        QString service;
        QString account;
    };

    static constexpr const char* deviceIdService = "com.myapp.udid.test";
    static constexpr const char* passwordAccount = "mouse_keyAccount";

    static Query getKeychainQuery(const QString& service);
    // Replaces the service's item with one holding `value`.
    static void save(KeychainStore& keychain, const QString& service, const QString& value);
    // The service's value; nothing when there is no item, the keychain cannot be read, or
    // the item does not hold UTF-8 text.
    static std::optional<QString> load(KeychainStore& keychain, const QString& service);
    // Deletes the service's item ("delete" itself is a keyword).
    static void delete_(KeychainStore& keychain, const QString& service);
    // The device identifier, made and stored when the keychain holds none (or an empty
    // one); nothing when the keychain refuses to keep it.
    static std::optional<QString> getDeviceIDInKeychain(KeychainStore& keychain);
    // Stores a password under the service and the account "mouse_keyAccount".
    static bool savePassword(KeychainStore& keychain, const QString& password, const QString& service);
    static std::optional<QString> getPasswordWithService(KeychainStore& keychain, const QString& service,
                                                         const QString& account);

private:
    static std::optional<QString> utf8Text(const QString& service, const QByteArray& bytes);
};
