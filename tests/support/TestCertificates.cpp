#include "support/TestCertificates.h"

#include <QFile>
#include <QProcess>

#include <cstdio>
#include <cstdlib>

const TestCertificates& TestCertificates::instance()
{
    // Made once per process on the first call; if any openssl step failed, the process aborts
    // instead of running TLS tests without certificates.
    static const TestCertificates certificates;
    if (!certificates.m_ok) {
        std::fprintf(stderr, "cannot make the test certificates with openssl\n");
        std::abort();
    }
    return certificates;
}

TestCertificates::TestCertificates()
{
    // make() is skipped when the temporary folder could not be created.
    m_ok = m_dir.isValid() && make();
}

bool TestCertificates::run(const QStringList& arguments) const
{
    QProcess openssl;
    openssl.setWorkingDirectory(m_dir.path());
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    // A run fails on a 60 s timeout, a crash or a non-zero exit code, and it prints the command
    // with openssl's merged output.
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        std::fprintf(stderr, "openssl %s failed: %s\n", qPrintable(arguments.join(QLatin1Char(' '))),
                     openssl.readAll().constData());
        return false;
    }
    return true;
}

bool TestCertificates::make()
{
    auto makeCa = [this](const QString& name, const QString& subject) {
        // Self-signed with an unencrypted key (-nodes), valid for two days, and marked critical as
        // a CA that signs certificates and revocation lists.
        return run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", name + "-key.pem", "-out",
                    name + ".pem", "-days", "2", "-subj", subject, "-addext",
                    "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
    };
    auto makeServer = [this](const QString& name, const QString& ca, const QString& altNames) {
        // The server's extensions go into a file that the signing step reads with -extfile.
        QFile extensions(m_dir.path() + QLatin1Char('/') + name + QStringLiteral(".ext"));
        if (!extensions.open(QIODevice::WriteOnly))
            return false;
        extensions.write(
            QStringLiteral("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
                           "extendedKeyUsage=serverAuth\nsubjectAltName=%1\n")
                .arg(altNames)
                .toUtf8());
        extensions.close();
        // Makes a key and a request with CN set to the name, then has the given CA sign it;
        // -CAcreateserial creates the CA's serial file when it is missing.
        return run({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", name + "-key.pem", "-out",
                    name + ".csr", "-subj", "/CN=" + name}) &&
               run({"x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + "-key.pem",
                    "-CAcreateserial", "-out", name + ".pem", "-days", "2", "-extfile", name + ".ext"});
    };
    // The chain stops at the first failure, and each CA is made before the server certificates it
    // signs.
    return makeCa(QStringLiteral("ca"), QStringLiteral("/CN=vexo test CA")) &&
           makeCa(QStringLiteral("other-ca"), QStringLiteral("/CN=untrusted test CA")) &&
           makeServer(QStringLiteral("server"), QStringLiteral("ca"),
                      QStringLiteral("IP:127.0.0.1,DNS:localhost")) &&
           makeServer(QStringLiteral("wrong-host"), QStringLiteral("ca"),
                      QStringLiteral("DNS:other.example")) &&
           makeServer(QStringLiteral("untrusted"), QStringLiteral("other-ca"),
                      QStringLiteral("IP:127.0.0.1,DNS:localhost"));
}

QString TestCertificates::base(Server server) const
{
    switch (server) {
    case Server::Trusted:
        return m_dir.path() + QStringLiteral("/server");
    case Server::WrongHost:
        return m_dir.path() + QStringLiteral("/wrong-host");
    case Server::UntrustedCa:
        return m_dir.path() + QStringLiteral("/untrusted");
    }
    // Reached only for a value outside the enum, whose paths then name no file.
    return QString();
}

QSslCertificate TestCertificates::certificate(Server server) const
{
    const QList<QSslCertificate> certificates =
        QSslCertificate::fromPath(base(server) + QStringLiteral(".pem"));
    // Takes the first certificate in the file, or a null certificate when none loads.
    return certificates.isEmpty() ? QSslCertificate() : certificates.first();
}

QSslKey TestCertificates::key(Server server) const
{
    QFile file(base(server) + QStringLiteral("-key.pem"));
    if (!file.open(QIODevice::ReadOnly))
        return QSslKey();
    // Returns a null key when the file cannot be opened.
    return QSslKey(file.readAll(), QSsl::Rsa, QSsl::Pem);
}
