#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The user's keychain: generic passwords kept under a service name and an account name.
// Calls block the caller until the keychain has answered.
class KeychainStore
{
public:
    virtual ~KeychainStore() = default;

    // Stores `password` as the item of this service and account, replacing any item there.
    // False when the keychain refused it or cannot be reached.
    virtual bool setPassword(const QString& service, const QString& account, const QByteArray& password) = 0;
    // The password of the item; nothing when there is none or the keychain cannot be reached.
    virtual std::optional<QByteArray> password(const QString& service, const QString& account) = 0;
    // Deletes the item of this service and account. False when there was none, or the
    // keychain refused or cannot be reached.
    virtual bool deletePassword(const QString& service, const QString& account) = 0;
};
