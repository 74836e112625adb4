/*
 * Builds the TLS configuration for new connections from the default one, with peer verification on
 * and the trust anchors set explicitly. The anchors are the system CA list, cached once, plus the
 * extra PEM file named in the settings. The settings are re-read on every call, and the extra
 * certificates are cached by path and modification time.
 */
#include "services/net/RQTlsPolicy.h"

#include "services/net/ServiceSettings.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSslSocket>

Q_LOGGING_CATEGORY(lcTls, "vexo.net.tls")

QList<QSslCertificate> RQTlsPolicy::trustAnchors()
{
    // Main thread only, like every caller.
    static QList<QSslCertificate> system;
    // Function statics survive between calls, which is what makes the caches and the single
    // warning per change work.
    static bool systemLoaded = false;
    static QString extraPath;
    static QDateTime extraModified;
    static QList<QSslCertificate> extra;
    if (!systemLoaded) {
        system = QSslConfiguration::systemCaCertificates();
        systemLoaded = true;
    }
    const QString path = ServiceSettings::load().extraCaFile();
    // Forgetting the path means that a later return of the same setting reads the file again.
    if (path.isEmpty()) {
        extra.clear();
        extraPath.clear();
        return system;
    }
    const QDateTime modified = QFileInfo(path).lastModified();
    // A changed path or modification time reloads; otherwise the cached list is reused, warning
    // included.
    if (path != extraPath || modified != extraModified) {
        extraPath = path;
        extraModified = modified;
        extra = QSslCertificate::fromPath(path, QSsl::Pem);
        if (extra.isEmpty())
            qCWarning(lcTls).noquote()
                << "The setting [tls] extra_ca_file names" << path
                << "which holds no PEM certificate; only the system trust store is used";
    }
    // A new list is built on every call; system certificates come first.
    return system + extra;
}

QSslConfiguration RQTlsPolicy::configuration()
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(trustAnchors());
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return tls;
}
