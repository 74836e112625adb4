/*
 * Builds the TLS settings for the speech sockets: the system CA certificates, read once per
 * process, plus any PEM certificates in the configured extra CA file, read again on each call,
 * with peer verification required.
 */
#include "services/speech/RQSpeechSocketTLS.h"

#include "services/net/ServiceSettings.h"

#include <QSslCertificate>

QSslConfiguration RQSpeechSocketTLS::configuration()
{
    static const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
    QList<QSslCertificate> anchors = system;
    const QString extra = ServiceSettings::load().extraCaFile();
    if (!extra.isEmpty())
        anchors += QSslCertificate::fromPath(extra, QSsl::Pem);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(anchors);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return tls;
}
