#pragma once

#include "services/net/RQError.h"

#include <QHash>
#include <QString>
#include <QStringList>

// The hosts and credentials of the cloud services, read from the INI file named by
// ContainerPaths::servicesFile() ([iflytek], [kx], [product], [tls]).
//
// The file holds secrets and decides where recordings are sent. A file that belongs to
// someone other than the user or root, or that the group or other users can change, is
// not used at all: every host and credential reads as empty, so every request fails as
// for a host that is not set. A file that only the group or other users can read has its
// credentials read as empty; its hosts are used. Either way the application says so once
// per process, on stderr and in the in-app log. A [tls] extra_ca_file that belongs to
// someone other than the user or root, or that the group or other users can change, is
// ignored (read as empty) with a log line naming it.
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
    // True when group or others could read or change the file, or it belongs to someone
    // else, so its credentials are ignored.
    bool credentialsIgnored() const { return m_credentialsIgnored; }
    // True when someone else may have written the file, so nothing of it is used.
    bool isUnused() const { return m_unused; }
    // The PEM file whose certificates are added to the system trust store; empty when none
    // or when the file may have been changed by someone else.
    QString extraCaFile() const { return value(QStringLiteral("tls/extra_ca_file")); }
    QString path() const { return m_path; }

    // "https://<host><path>" for the host setting `hostKey`. When the host is empty the
    // result is empty and a log line names the missing setting.
    QString httpsUrl(const QString& hostKey, const QString& path) const;

    // The settings among `keys` that read empty here: credentials as credential() reads
    // them, the others as value() does.
    QStringList missing(const QStringList& keys) const;
    // The settings a request of `request` ("the translation request") cannot go without:
    // when one of `keys` reads empty, the request is not to be sent, and the answer is the
    // failure to hand its caller (naming every setting that reads empty and why), with a
    // log line that says so. A null error when all are set.
    RQError requireSettings(const QStringList& keys, const QString& request) const;

    // The credential keys of the file; each reads empty when credentials are ignored.
    static QStringList credentialKeys();
    // Text naming a setting as it appears in the file: "[kx] app_key".
    static QString describeKey(const QString& key);
    // Lets the next insecure file be reported again (tests).
    static void resetInsecureFileNotice();

private:
    void parse(const QByteArray& content);
    // Empty when `caFile` may add trust anchors, else why not.
    static QString unsafeCaFileProblem(const QString& caFile);
    static void reportUnsafeCaFile(const QString& settingsFile, const QString& caFile,
                                   const QString& problem);
    void reportInsecureFile() const;
    void reportUnusedFile(const QString& problem) const;
    // Says `message` on stderr and in the in-app log, once per process.
    static void report(const QString& message);

    QString m_path;
    QHash<QString, QString> m_values;
    bool m_credentialsIgnored = false;
    bool m_unused = false;
    static bool s_insecureFileReported;
};
