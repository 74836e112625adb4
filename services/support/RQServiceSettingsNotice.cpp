/*
 * Turns a Settings-domain RQError that names its settings into a localized notice. textFor picks
 * one of three string keys by error code. It then fills that template with the grouped setting
 * list from listOf and with the services file path. The QVariant overload unwraps an RQError held
 * in a callback object and returns empty for anything else.
 */
#include "services/support/RQServiceSettingsNotice.h"

#include "platform/foundation/ContainerPaths.h"
#include "platform/foundation/FoundationText.h"
#include "services/net/RQError.h"
#include "services/support/RQChangeLanguage.h"

QString RQServiceSettingsNotice::textFor(const RQError& error)
{
    if (error.domain() != RQError::Domain::Settings || error.settings().isEmpty())
        return QString();
    QString key;
    switch (error.code()) {
    case RQError::CredentialsIgnored:
        key = QStringLiteral("services_setting_credentialsIgnoredString");
        break;
    case RQError::SettingsFileUnused:
        key = QStringLiteral("services_setting_fileUnusedString");
        break;
    default:
        key = QStringLiteral("services_setting_notSetString");
        break;
    }
    // The template receives two arguments in this order: the setting list, then the services file
    // path. The template comes back empty when no language bundle is loaded.
    return FoundationText::format(RQChangeLanguage::localizedString(key),
                                  {listOf(error.settings()), ContainerPaths::servicesFile()});
}

QString RQServiceSettingsNotice::textFor(const QVariant& object)
{
    if (object.metaType() != QMetaType::fromType<RQError>())
        return QString();
    return textFor(object.value<RQError>());
}

QString RQServiceSettingsNotice::listOf(const QStringList& keys)
{
    QStringList groups;
    QString group;
    QStringList names;
    const auto flush = [&] {
        if (!names.isEmpty())
            groups << (group.isEmpty() ? QString() : QStringLiteral("[%1] ").arg(group)) +
                          names.join(QStringLiteral(", "));
        names.clear();
    };
    // Only neighbouring keys of the same group are merged: ["kx/a","kx/b","x"] gives "[kx] a, b;
    // x". A key without a slash has no group, and mid(0) keeps it whole.
    for (const QString& key : keys) {
        const qsizetype slash = key.indexOf(QLatin1Char('/'));
        const QString keyGroup = slash < 0 ? QString() : key.left(slash);
        if (keyGroup != group) {
            flush();
            group = keyGroup;
        }
        names << key.mid(slash + 1);
    }
    flush();
    return groups.join(QStringLiteral("; "));
}
