/*
 * Reads the INI service settings on every load(), checking ownership and mode on the opened
 * descriptor before trusting anything. An unsafe owner or writable mode leaves every value empty
 * and marks the file unused. A readable mode keeps hosts but blanks credentials. Requests then
 * call requireSettings or httpsUrl, which turn empty values into logged failures. The first
 * unsafe-file notice goes to stderr and the in-app log through a per-process flag.
 */
#include "services/net/ServiceSettings.h"

#include "platform/foundation/ContainerPaths.h"
#include "services/support/RQVexoLogManager.h"

#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcServiceSettings, "vexo.net.settings")

bool ServiceSettings::s_insecureFileReported = false;

ServiceSettings ServiceSettings::load()
{
    // No caching here: each call re-opens and re-checks the file.
    return fromFile(ContainerPaths::servicesFile());
}

ServiceSettings ServiceSettings::fromFile(const QString& path)
{
    ServiceSettings settings;
    settings.m_path = path;
    QFile file(path);
    // A missing or unreadable file leaves only the path set: every value is empty, and neither
    // flag is raised.
    if (!file.open(QIODevice::ReadOnly))
        return settings;
    // The mode of the file as opened, not of whatever the path names a moment later.
    struct stat info;
    // When fstat fails, `known` stays false, and the file is parsed and its credentials are used
    // without either check.
    const bool known = ::fstat(file.handle(), &info) == 0;
    // Hosts decide where the recordings go and which answers are typed: a file that
    // someone else may have written is not used at all.
    QString foreign;
    // Root may own the file. A mode such as 0664 fails the next test and is reported as "mode
    // 0664".
    if (known && info.st_uid != ::geteuid() && info.st_uid != 0)
        foreign = QStringLiteral("belongs to user id %1, neither you nor root").arg(info.st_uid);
    else if (known && (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        foreign = QStringLiteral("can be changed by other users (mode %1)")
                      .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    // The return comes before parse, so m_values stays empty and hosts read empty too.
    if (!foreign.isEmpty()) {
        settings.m_credentialsIgnored = true;
        settings.m_unused = true;
        settings.reportUnusedFile(foreign);
        return settings;
    }
    settings.parse(file.readAll());
    // Mode 0644, for example, keeps hosts but makes credential() return empty.
    if (known && (info.st_mode & (S_IRGRP | S_IROTH)) != 0) {
        settings.m_credentialsIgnored = true;
        settings.reportInsecureFile();
    }
    // This check needs the parsed value, so it runs after parse. Removing the key is what makes
    // extraCaFile() read empty.
    const QString ca = settings.m_values.value(QStringLiteral("tls/extra_ca_file"));
    if (!ca.isEmpty()) {
        const QString problem = unsafeCaFileProblem(ca);
        if (!problem.isEmpty()) {
            settings.m_values.remove(QStringLiteral("tls/extra_ca_file"));
            reportUnsafeCaFile(path, ca, problem);
        }
    }
    return settings;
}

QString ServiceSettings::value(const QString& key) const
{
    return m_values.value(key);
}

QString ServiceSettings::credential(const QString& key) const
{
    if (m_credentialsIgnored)
        return QString();
    return m_values.value(key);
}

QString ServiceSettings::httpsUrl(const QString& hostKey, const QString& path) const
{
    // Hosts go through value(), so they still work when only credentials are ignored.
    const QString host = value(hostKey);
    if (host.isEmpty()) {
        qCWarning(lcServiceSettings).noquote()
            << "The setting" << describeKey(hostKey) << "of" << m_path << "is empty; the request is not sent";
        return QString();
    }
    return QStringLiteral("https://") + host + path;
}

QStringList ServiceSettings::missing(const QStringList& keys) const
{
    const QStringList credentials = credentialKeys();
    QStringList out;
    for (const QString& key : keys) {
        // Credential keys are judged as credential() reads them, so a written key that is being
        // ignored counts as missing.
        if ((credentials.contains(key) ? credential(key) : value(key)).isEmpty())
            out << key;
    }
    return out;
}

RQError ServiceSettings::requireSettings(const QStringList& keys, const QString& request) const
{
    const QStringList absent = missing(keys);
    if (absent.isEmpty())
        return RQError();
    const QStringList credentials = credentialKeys();
    // Ignored is reported only when an absent credential does have text in the file; a key that
    // was never written stays SettingsNotSet.
    const bool credentialIgnored =
        m_credentialsIgnored && std::any_of(absent.begin(), absent.end(), [&](const QString& key) {
            return credentials.contains(key) && !m_values.value(key).isEmpty();
        });
    // An unused file takes precedence over ignored credentials, which take precedence over plain
    // absence.
    const RQError::SettingsCode why = m_unused            ? RQError::SettingsFileUnused
                                      : credentialIgnored ? RQError::CredentialsIgnored
                                                          : RQError::SettingsNotSet;
    QStringList named;
    for (const QString& key : absent)
        named << describeKey(key);
    const QString state = why == RQError::SettingsFileUnused   ? QStringLiteral("not used")
                          : why == RQError::CredentialsIgnored ? QStringLiteral("ignored")
                                                               : QStringLiteral("empty");
    // With ["kx/app_key", "kx/secret"] ignored, this gives "The settings [kx] app_key, [kx] secret
    // of <path> are ignored; the translation request is not sent".
    const QString message =
        QStringLiteral("The setting%1 %2 of %3 %4 %5; %6 is not sent")
            .arg(absent.size() > 1 ? QStringLiteral("s") : QString(), named.join(QStringLiteral(", ")),
                 m_path, absent.size() > 1 ? QStringLiteral("are") : QStringLiteral("is"), state, request);
    qCWarning(lcServiceSettings).noquote() << message;
    return RQError::missingSettings(absent, why, message);
}

QStringList ServiceSettings::credentialKeys()
{
    return {QStringLiteral("iflytek/app_id"),
            QStringLiteral("iflytek/api_key"),
            QStringLiteral("iflytek/api_secret"),
            QStringLiteral("iflytek/aiui_api_key"),
            QStringLiteral("iflytek/lfasr_secret_key"),
            QStringLiteral("kx/app_key"),
            QStringLiteral("kx/secret")};
}

QString ServiceSettings::describeKey(const QString& key)
{
    // A key without a slash is returned unchanged.
    const qsizetype slash = key.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return key;
    return QStringLiteral("[%1] %2").arg(key.left(slash), key.mid(slash + 1));
}

void ServiceSettings::resetInsecureFileNotice()
{
    s_insecureFileReported = false;
}

void ServiceSettings::parse(const QByteArray& content)
{
    QString group;
    // The trimmed() below also removes the '\r' of CRLF lines.
    const QStringList lines = QString::fromUtf8(content).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        // The group holds until the next header. Keys before any header are stored without a
        // "group/" prefix.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Lines with no '=' are skipped, and so are lines whose '=' comes first (empty name).
        if (equals <= 0)
            continue;
        const QString name = line.left(equals).trimmed();
        QString text = line.mid(equals + 1);
        // A comment may follow a value after white space: "iat_host=x   ; dictation".
        for (qsizetype i = 1; i < text.size(); ++i) {
            if ((text.at(i) == QLatin1Char(';') || text.at(i) == QLatin1Char('#')) &&
                text.at(i - 1).isSpace()) {
                text.truncate(i);
                break;
            }
        }
        // A value that starts with ';' is a comment: "key=;c" reads empty. "key=#c" still reads
        // "#c".
        if (text.trimmed().startsWith(QLatin1Char(';')))
            text.clear();
        // A repeated key overwrites the earlier value.
        m_values.insert(group.isEmpty() ? name : group + QLatin1Char('/') + name, text.trimmed());
    }
}

QString ServiceSettings::unsafeCaFileProblem(const QString& caFile)
{
    struct stat info;
    // A file that cannot be read is not judged here: it adds no certificate anyway.
    if (::stat(QFile::encodeName(caFile).constData(), &info) != 0)
        return QString();
    // These are the same owner and write rules as for the settings file; being readable by others
    // is allowed here.
    if (info.st_uid != ::geteuid() && info.st_uid != 0)
        return QStringLiteral("belongs to user id %1, neither you nor root").arg(info.st_uid);
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("can be changed by other users (mode %1)")
            .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return QString();
}

void ServiceSettings::reportUnsafeCaFile(const QString& settingsFile, const QString& caFile,
                                         const QString& problem)
{
    // Settings are read for every request: say it when it changes, not each time.
    static QString reported;
    const QString message = QStringLiteral("The setting [tls] extra_ca_file of %1 names %2, which %3; it is "
                                           "ignored and only the system trust store is used")
                                .arg(settingsFile, caFile, problem);
    if (message == reported)
        return;
    reported = message;
    qCWarning(lcServiceSettings).noquote() << message;
}

void ServiceSettings::reportInsecureFile() const
{
    report(QStringLiteral("vexo-mouse: the service settings file %1 can be read by other users, so its "
                          "credentials are ignored. Make it private with: chmod 600 %1")
               .arg(m_path));
}

void ServiceSettings::reportUnusedFile(const QString& problem) const
{
    report(QStringLiteral("vexo-mouse: the service settings file %1 %2, so it is not used: no service host "
                          "or credential is read from it. Make it your own (chown) and private with: "
                          "chmod 600 %1")
               .arg(m_path, problem));
}

void ServiceSettings::report(const QString& message)
{
    // Once per process, until resetInsecureFileNotice clears the flag.
    if (s_insecureFileReported)
        return;
    s_insecureFileReported = true;
    // Flushed at once so that the notice appears even if the process ends soon after.
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    RQVexoLogManager::setLogWithLog(message);
}
