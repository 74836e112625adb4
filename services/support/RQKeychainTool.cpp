/*
 * Wraps a KeychainStore with UTF-8 text storage and a device identifier that is created on first
 * need. save, load and delete_ address the item whose service and account both equal the service
 * name. savePassword and getPasswordWithService take the account separately. Both reads go through
 * utf8Text, which turns bytes that do not decode into nothing and logs a warning.
 * getDeviceIDInKeychain reads the identifier; when it is missing or empty, it creates an uppercase
 * UUID, stores it and reads it back.
 */
#include "services/support/RQKeychainTool.h"

#include <QLoggingCategory>
#include <QStringDecoder>
#include <QUuid>

Q_LOGGING_CATEGORY(lcKeychainTool, "vexo.keychain")

namespace {

QString describe(const std::optional<QString>& value)
{
    return value ? *value : QStringLiteral("(null)");
}

} // namespace

RQKeychainTool::Query RQKeychainTool::getKeychainQuery(const QString& service)
{
    return Query{service, service};
}

std::optional<QString> RQKeychainTool::utf8Text(const QString& service, const QByteArray& bytes)
{
    // Stateless decoding keeps no state for a later call, so a multibyte sequence cut off at the
    // end counts as an error.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        qCWarning(lcKeychainTool).noquote()
            << QStringLiteral("Unarchive of %1 failed: %2")
                   .arg(service, QStringLiteral("the item's data is not UTF-8 text"));
        return std::nullopt;
    }
    return text;
}

void RQKeychainTool::save(KeychainStore& keychain, const QString& service, const QString& value)
{
    const Query query = getKeychainQuery(service);
    // Deleting first means the write always starts with no existing item; neither result is
    // checked, so a failed save shows only through a later load.
    keychain.deletePassword(query.service, query.account);
    keychain.setPassword(query.service, query.account, value.toUtf8());
}

std::optional<QString> RQKeychainTool::load(KeychainStore& keychain, const QString& service)
{
    const Query query = getKeychainQuery(service);
    const std::optional<QByteArray> data = keychain.password(query.service, query.account);
    if (!data)
        return std::nullopt;
    return utf8Text(service, *data);
}

void RQKeychainTool::delete_(KeychainStore& keychain, const QString& service)
{
    const Query query = getKeychainQuery(service);
    keychain.deletePassword(query.service, query.account);
}

std::optional<QString> RQKeychainTool::getDeviceIDInKeychain(KeychainStore& keychain)
{
    const QString service = QString::fromLatin1(deviceIdService);
    std::optional<QString> value = load(keychain, service);
    qCInfo(lcKeychainTool).noquote()
        << QStringLiteral("从keychain中获取到的 UDID_INSTEAD %1").arg(describe(value));
    if (value && !value->isEmpty()) {
        qCInfo(lcKeychainTool).noquote() << QStringLiteral("最终 ———— UDID_INSTEAD %1").arg(*value);
        return value;
    }
    // A hyphenated, uppercase UUID without braces, 36 characters long.
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    qCInfo(lcKeychainTool).noquote() << uuid;
    save(keychain, service, uuid);
    // Reading the value back instead of returning uuid means the result is nothing when the store
    // did not keep the value.
    value = load(keychain, service);
    qCInfo(lcKeychainTool).noquote() << QStringLiteral("最终 ———— UDID_INSTEAD %1").arg(describe(value));
    return value;
}

bool RQKeychainTool::savePassword(KeychainStore& keychain, const QString& password, const QString& service)
{
    // Unlike save, this does not delete first, and it uses the fixed account "mouse_keyAccount"
    // instead of the service name.
    return keychain.setPassword(service, QString::fromLatin1(passwordAccount), password.toUtf8());
}

std::optional<QString> RQKeychainTool::getPasswordWithService(KeychainStore& keychain, const QString& service,
                                                              const QString& account)
{
    const std::optional<QByteArray> data = keychain.password(service, account);
    if (!data)
        return std::nullopt;
    return utf8Text(service, *data);
}
