/*
 * Stores, reads and deletes binary passwords through libsecret's synchronous calls, each item
 * found by its service and account strings under one fixed schema. Every method converts both
 * strings to UTF-8 before passing them as attribute values. Any GError is turned into a message
 * and freed by take, then handed to reportFailure, which warns once per store object and logs
 * later failures at debug level only.
 */
#include "platform/linux/SecretServiceKeychainStore.h"

#include <QLoggingCategory>

#include <libsecret/secret.h>

Q_LOGGING_CATEGORY(lcKeychain, "vexo.keychain")

namespace {

const SecretSchema* schema()
{
    // Static, so the pointer returned stays valid for every call; the null-named entry ends the
    // attribute list, and the zero and null pointers fill the struct's reserved fields.
    static const SecretSchema s = {
        "com.vexo.vexo-mouse.Password",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &s;
}

// Takes the error's message and frees it.
QString take(GError* error)
{
    // Needs a non-null error; the GError is freed here, so the caller must not touch it
    // afterwards.
    const QString message = QString::fromUtf8(error->message);
    g_error_free(error);
    return message;
}

} // namespace

void SecretServiceKeychainStore::reportFailure(const char* operation, const QString& message)
{
    // After the first failure only debug output follows, so a missing Secret Service does not warn
    // on every call.
    if (m_failureReported) {
        qCDebug(lcKeychain).noquote() << "keychain" << operation << "failed:" << message;
        return;
    }
    m_failureReported = true;
    qCWarning(lcKeychain).noquote() << "The keychain (Secret Service) cannot be used:" << message
                                    << "- keychain items are neither stored nor read";
}

bool SecretServiceKeychainStore::setPassword(const QString& service, const QString& account,
                                             const QByteArray& password)
{
    const QByteArray serviceUtf8 = service.toUtf8();
    const QByteArray accountUtf8 = account.toUtf8();
    // The item's label carries the service name only, not the account.
    const QByteArray label = QStringLiteral("vexo-mouse: %1").arg(service).toUtf8();
    // The value carries its length, so any bytes are kept as they are.
    SecretValue* value = secret_value_new(password.constData(), password.size(), "text/plain");
    GError* error = nullptr;
    // Writes to the default collection; an item whose attributes match is updated in place rather
    // than duplicated. The attribute pairs end with nullptr.
    const gboolean stored = secret_password_store_binary_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.constData(), value, nullptr, &error, "service",
        serviceUtf8.constData(), "account", accountUtf8.constData(), nullptr);
    // Released whether or not the store succeeded.
    secret_value_unref(value);
    // An error means failure; without one, the library's own result decides.
    if (error) {
        reportFailure("store", take(error));
        return false;
    }
    return stored;
}

std::optional<QByteArray> SecretServiceKeychainStore::password(const QString& service, const QString& account)
{
    const QByteArray serviceUtf8 = service.toUtf8();
    const QByteArray accountUtf8 = account.toUtf8();
    GError* error = nullptr;
    SecretValue* value =
        secret_password_lookup_binary_sync(schema(), nullptr, &error, "service", serviceUtf8.constData(),
                                           "account", accountUtf8.constData(), nullptr);
    if (error) {
        if (value)
            secret_value_unref(value);
        reportFailure("lookup", take(error));
        return std::nullopt;
    }
    // No item and no error means no password, returned as nothing and not logged.
    if (!value)
        return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    // The length comes from the value, so zero bytes inside the password survive.
    QByteArray result(bytes, qsizetype(length));
    secret_value_unref(value);
    return result;
}

bool SecretServiceKeychainStore::deletePassword(const QString& service, const QString& account)
{
    const QByteArray serviceUtf8 = service.toUtf8();
    const QByteArray accountUtf8 = account.toUtf8();
    GError* error = nullptr;
    // The result tells whether any item was removed, so deleting a missing item returns false
    // without logging anything.
    const gboolean removed =
        secret_password_clear_sync(schema(), nullptr, &error, "service", serviceUtf8.constData(), "account",
                                   accountUtf8.constData(), nullptr);
    if (error) {
        reportFailure("delete", take(error));
        return false;
    }
    return removed;
}
