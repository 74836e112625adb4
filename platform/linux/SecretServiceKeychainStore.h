#pragma once

#include "platform/KeychainStore.h"

// The keychain through the desktop's Secret Service (libsecret): items of the schema
// "com.vexo.vexo-mouse.Password" with the string attributes "service" and "account", in
// the default collection. Without a Secret Service every operation fails as a refused
// keychain does; the first failure is logged, later ones only at debug level.
class SecretServiceKeychainStore : public KeychainStore
{
public:
    bool setPassword(const QString& service, const QString& account, const QByteArray& password) override;
    std::optional<QByteArray> password(const QString& service, const QString& account) override;
    bool deletePassword(const QString& service, const QString& account) override;

private:
    void reportFailure(const char* operation, const QString& message);

    bool m_failureReported = false;
};
