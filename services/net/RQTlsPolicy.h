#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

// The TLS policy of every secure connection the application makes, HTTPS requests and
// wss sockets alike: the server's chain must verify against the system trust store plus
// the certificates of [tls] extra_ca_file, and its name must match the host. Nothing
// turns verification off.
//
// The system store is read once; the extra file is read again only when its path or
// modification time changes, and a file that holds no PEM certificate is reported once
// (only the system store is used then).
class RQTlsPolicy
{
public:
    // The TLS settings of one new connection.
    static QSslConfiguration configuration();
    // The certificates that anchor a chain.
    static QList<QSslCertificate> trustAnchors();
};
