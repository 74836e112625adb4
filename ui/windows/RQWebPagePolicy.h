#pragma once

#include "platform/WebView.h"

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

class Workspace;

// The addresses of the help and permission pages and what their web views may do:
// https only, navigation kept on the page's own host (other links and new windows go
// to the default browser), and a certificate the engine refuses accepted only when its
// chain verifies for the host against the system trust store plus [tls] extra_ca_file.
class RQWebPagePolicy
{
public:
    // The product page's path for an interface language ("/product.html", ...).
    static QString productPagePath(const QString& interfaceLanguage);
    // https://[product] product_page_host<path>; empty, with a log line naming the
    // setting, when the host is not set.
    static QUrl productPageUrl(const QString& interfaceLanguage);
    // https://[product] permission_page_host/mac_permission_addition.html, or empty.
    static QUrl permissionPageUrl();

    // `url` is an https address on the host and port of `page`.
    static bool staysOnPage(const QUrl& url, const QUrl& page);
    // The chain verifies for `host` against the trust anchors of the HTTP wrapper.
    static bool certificateVerifies(const QList<QSslCertificate>& chain, const QString& host);
    // The policy of a view that shows `page`; links off it open through `workspace`
    // (http and https only; none when there is no workspace).
    static WebViewPolicy policyForPage(const QUrl& page, Workspace* workspace);
};
