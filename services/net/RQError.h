#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

// An error handed to a callback: where it came from, a code and a readable text.
// Texts never hold credentials, signatures or authorization values.
class RQError
{
public:
    enum class Domain {
        None,
        Decoding,  // a reply that does not fit its record (member names the field at fault)
        Transport, // connection, TLS, time-out, status or content-type failures
        Settings,  // a missing host or credential setting
        Service,   // a reply in which the service refuses the request (code: the service's code)
    };

    // Why the settings of a request that was not sent read empty (the code of a Settings
    // error that names them).
    enum SettingsCode {
        SettingsNotSet = 0,     // absent from the services file, or no services file
        CredentialsIgnored = 1, // others can read the file, so its credentials are not used
        SettingsFileUnused = 2, // someone else may have written the file, so none of it is used
    };

    RQError() = default;
    RQError(Domain domain, int code, const QString& message, const QString& member = QString());
    // A request not sent for want of the service settings `settings` ("kx/app_key").
    static RQError missingSettings(const QStringList& settings, SettingsCode why, const QString& message);

    Domain domain() const { return m_domain; }
    // Transport: the QNetworkReply::NetworkError value, or the HTTP status when the
    // transfer itself succeeded; 0 otherwise.
    int code() const { return m_code; }
    QString message() const { return m_message; }
    // Decoding errors: the dotted member path at fault ("body.lat").
    QString member() const { return m_member; }
    // Settings errors: the settings the request lacks, empty when it did not say.
    QStringList settings() const { return m_settings; }
    bool isNull() const { return m_domain == Domain::None; }

    // "%@" form for log lines.
    QString description() const;

private:
    Domain m_domain = Domain::None;
    int m_code = 0;
    QString m_message;
    QString m_member;
    QStringList m_settings;
};

Q_DECLARE_METATYPE(RQError)
