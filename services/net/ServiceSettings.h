#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The hosts and credentials of the cloud services, read from the INI file named by
// ContainerPaths::servicesFile() ([iflytek], [kx], [product], [tls]).
//
// The file holds secrets. When its mode lets the group or other users read it, every
// credential reads as empty and the application says so once per process, on stderr
// and in the in-app log. Hosts and [tls] extra_ca_file are read either way.
//
// Keys are "group/name", for instance "kx/app_key" or "product/country_host".
class ServiceSettings
{
public:
    // Reads ContainerPaths::servicesFile(); a missing file gives empty settings.
    static ServiceSettings load();
    // Reads the given file.
    static ServiceSettings fromFile(const QString& path);

    // The value of a host, scheme or file setting as written (trimmed); empty when absent.
    QString value(const QString& key) const;
    // The value of a credential; empty when absent or when credentials are ignored.
    QString credential(const QString& key) const;
    // True when the file could be read by group or others, so its credentials are ignored.
    bool credentialsIgnored() const { return m_credentialsIgnored; }
    // The PEM file whose certificates are added to the system trust store; empty when none.
    QString extraCaFile() const { return value(QStringLiteral("tls/extra_ca_file")); }
    QString path() const { return m_path; }

    // "https://<host><path>" for the host setting `hostKey`. When the host is empty the
    // result is empty and a log line names the missing setting.
    QString httpsUrl(const QString& hostKey, const QString& path) const;

    // The credential keys of the file; each reads empty when credentials are ignored.
    static QStringList credentialKeys();
    // Text naming a setting as it appears in the file: "[kx] app_key".
    static QString describeKey(const QString& key);
    // Lets the next insecure file be reported again (tests).
    static void resetInsecureFileNotice();

private:
    void parse(const QByteArray& content);
    static bool readableByOthers(const QString& path);
    void reportInsecureFile() const;

    QString m_path;
    QHash<QString, QString> m_values;
    bool m_credentialsIgnored = false;
    static bool s_insecureFileReported;
};
