#pragma once

#include "platform/KeychainStore.h"

#include <QMap>
#include <QPair>

// The keychain in memory. `refuseWrites` makes every store fail as a refused keychain
// does (the item stays as it was); `calls` counts every operation.
class FakeKeychainStore : public KeychainStore
{
public:
    using Key = QPair<QString, QString>; // service, account
    QMap<Key, QByteArray> items;
    bool refuseWrites = false;
    int calls = 0;

    bool setPassword(const QString& service, const QString& account, const QByteArray& password) override
    {
        ++calls;
        if (refuseWrites)
            return false;
        items.insert({service, account}, password);
        return true;
    }
    std::optional<QByteArray> password(const QString& service, const QString& account) override
    {
        ++calls;
        const auto it = items.constFind({service, account});
        if (it == items.constEnd())
            return std::nullopt;
        return *it;
    }
    bool deletePassword(const QString& service, const QString& account) override
    {
        ++calls;
        return items.remove({service, account}) > 0;
    }
};
