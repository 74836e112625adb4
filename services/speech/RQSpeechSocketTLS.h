#pragma once

#include <QSslConfiguration>

// TLS settings of the speech sockets: the system trust store plus the certificates of
// [tls] extra_ca_file, peer verification and host-name checks always on.
class RQSpeechSocketTLS
{
public:
    static QSslConfiguration configuration();
};
