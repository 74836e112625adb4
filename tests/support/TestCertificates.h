#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTemporaryDir>

// Certificates made at test time with openssl, once per test process:
//   - a test CA that the tests trust through [tls] extra_ca_file;
//   - a server certificate from it for 127.0.0.1 and localhost;
//   - a server certificate from it that names only another host;
//   - a second CA that nobody trusts, with a server certificate for 127.0.0.1.
class TestCertificates
{
public:
    enum class Server { Trusted, WrongHost, UntrustedCa };

    // The process-wide set; made on first use. Aborts the test on an openssl failure.
    static const TestCertificates& instance();

    QString caFile() const { return m_dir.path() + QStringLiteral("/ca.pem"); }
    QString untrustedCaFile() const { return m_dir.path() + QStringLiteral("/other-ca.pem"); }
    QSslCertificate certificate(Server server) const;
    QSslKey key(Server server) const;
    QString directory() const { return m_dir.path(); }

private:
    TestCertificates();
    bool make();
    bool run(const QStringList& arguments) const;
    QString base(Server server) const;

    QTemporaryDir m_dir;
    bool m_ok = false;
};
