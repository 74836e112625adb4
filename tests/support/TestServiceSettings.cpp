/*
 * Builds an INI-style text from the test credentials, the given hosts and, when asked, the test
 * CA. It writes that text to the container's services file and then sets the file's mode. QMap
 * keeps groups and keys sorted, so the same input always gives the same text.
 */
#include "support/TestServiceSettings.h"

#include "platform/foundation/ContainerPaths.h"
#include "support/TestCertificates.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

QString TestServiceSettings::write(const QMap<QString, QString>& hosts, bool trustTestCa, int mode)
{
    QMap<QString, QMap<QString, QString>> groups;
    groups[QStringLiteral("iflytek")] = {
        {QStringLiteral("app_id"), QString::fromLatin1(iflytekAppId)},
        {QStringLiteral("api_key"), QString::fromLatin1(iflytekApiKey)},
        {QStringLiteral("api_secret"), QString::fromLatin1(iflytekApiSecret)},
        {QStringLiteral("aiui_api_key"), QString::fromLatin1(aiuiApiKey)},
        {QStringLiteral("lfasr_secret_key"), QString::fromLatin1(lfasrSecretKey)}};
    groups[QStringLiteral("kx")] = {{QStringLiteral("app_key"), QString::fromLatin1(kxAppKey)},
                                    {QStringLiteral("secret"), QString::fromLatin1(kxSecret)}};
    // Each key is split at its first slash, so "kx/translate_host" becomes group "kx", name
    // "translate_host". A key with no slash becomes a group of that name holding an empty name.
    // Hosts come after the credentials, so a matching entry replaces a credential.
    for (auto it = hosts.begin(); it != hosts.end(); ++it)
        groups[it.key().section(QLatin1Char('/'), 0, 0)][it.key().section(QLatin1Char('/'), 1)] = it.value();
    // This comes after the hosts, so it replaces any "tls/extra_ca_file" that was passed in them.
    if (trustTestCa)
        groups[QStringLiteral("tls")][QStringLiteral("extra_ca_file")] =
            TestCertificates::instance().caFile();
    QByteArray text;
    for (auto group = groups.begin(); group != groups.end(); ++group) {
        text += "[" + group.key().toUtf8() + "]\n";
        for (auto it = group->begin(); it != group->end(); ++it)
            text += it.key().toUtf8() + "=" + it.value().toUtf8() + "\n";
    }
    const QString path = ContainerPaths::servicesFile();
    ContainerPaths::ensureDirectory(QFileInfo(path).absolutePath());
    QFile file(path);
    // When the open fails, the file keeps its old content, but the mode is still applied and the
    // path is still returned.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(text);
        file.close();
    }
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
    return path;
}

// These are the seven credential values only; the host values passed to write() are not among
// them.
QStringList TestServiceSettings::secrets()
{
    return {QString::fromLatin1(kxAppKey),         QString::fromLatin1(kxSecret),
            QString::fromLatin1(iflytekAppId),     QString::fromLatin1(iflytekApiKey),
            QString::fromLatin1(iflytekApiSecret), QString::fromLatin1(aiuiApiKey),
            QString::fromLatin1(lfasrSecretKey)};
}
