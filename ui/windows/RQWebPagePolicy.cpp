/*
 * Derives the product and permission page addresses from the service settings and builds the
 * policy a web view applies to them. staysOnPage and certificateVerifies are the checks the
 * policy's callbacks rely on. policyForPage captures the page by value, so the callbacks keep
 * working after the caller returns.
 */
#include "ui/windows/RQWebPagePolicy.h"

#include "platform/Workspace.h"
#include "services/net/RQTlsPolicy.h"
#include "services/net/ServiceSettings.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslError>

Q_LOGGING_CATEGORY(lcWebPage, "vexo.web")

QString RQWebPagePolicy::productPagePath(const QString& language)
{
    // Example: "zh-Hans" gives /product.html, "zh-HK" gives /product_tw.html, and "en", "ja" or
    // any other language gives /product_eng.html.
    if (language == QLatin1String("zh-Hans"))
        return QStringLiteral("/product.html");
    if (language == QLatin1String("en") || language == QLatin1String("ja"))
        return QStringLiteral("/product_eng.html");
    if (language == QLatin1String("zh-HK"))
        return QStringLiteral("/product_tw.html");
    return QStringLiteral("/product_eng.html");
}

QUrl RQWebPagePolicy::productPageUrl(const QString& language)
{
    return QUrl(ServiceSettings::load().httpsUrl(QStringLiteral("product/product_page_host"),
                                                 productPagePath(language)));
}

QUrl RQWebPagePolicy::permissionPageUrl()
{
    return QUrl(ServiceSettings::load().httpsUrl(QStringLiteral("product/permission_page_host"),
                                                 QStringLiteral("/mac_permission_addition.html")));
}

bool RQWebPagePolicy::staysOnPage(const QUrl& url, const QUrl& page)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() &&
           url.host().compare(page.host(), Qt::CaseInsensitive) == 0 && url.port(443) == page.port(443);
}

bool RQWebPagePolicy::certificateVerifies(const QList<QSslCertificate>& chain, const QString& host)
{
    if (chain.isEmpty() || host.isEmpty())
        return false;
    // QSslCertificate::verify() trusts the default configuration's anchors: they are the
    // wrapper's for the moment of the check (main thread, nothing runs in between).
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration anchored = saved;
    anchored.setCaCertificates(RQTlsPolicy::trustAnchors());
    QSslConfiguration::setDefaultConfiguration(anchored);
    const QList<QSslError> errors = QSslCertificate::verify(chain, host);
    QSslConfiguration::setDefaultConfiguration(saved);
    // Each refusal reason is logged with the host before the answer is returned.
    for (const QSslError& error : errors)
        qCInfo(lcWebPage).noquote() << "certificate of" << host << "refused:" << error.errorString();
    return errors.isEmpty();
}

WebViewPolicy RQWebPagePolicy::policyForPage(const QUrl& page, Workspace* workspace)
{
    WebViewPolicy policy;
    policy.acceptNavigation = [page](const QUrl& url) { return staysOnPage(url, page); };
    QPointer<Workspace> desktop(workspace);
    policy.openExternally = [desktop](const QUrl& url) {
        // Other schemes, such as mailto or file, are dropped without any action.
        if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
            return;
        // The workspace is held weakly; once it is gone, links do nothing.
        if (desktop)
            desktop->openURL(url);
    };
    policy.acceptCertificate = [page](const QList<QSslCertificate>& chain, const QString& host) {
        // The host must be the page's own; any other host fails, even with a chain that verifies.
        return host.compare(page.host(), Qt::CaseInsensitive) == 0 && certificateVerifies(chain, host);
    };
    return policy;
}
