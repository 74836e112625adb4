#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

// What a web view may do, decided by its owner. Every permission request of a page is
// denied and nothing is downloaded, whatever the owner says.
struct WebViewPolicy
{
    // A navigation of the page's main frame to `url`; false stops it.
    std::function<bool(const QUrl& url)> acceptNavigation;
    // An address the view does not show itself: a link off the page or a new window.
    std::function<void(const QUrl& url)> openExternally;
    // The engine refused the certificate chain of `host`; true accepts it after all.
    std::function<bool(const QList<QSslCertificate>& chain, const QString& host)> acceptCertificate;
};

// One web page shown in a widget.
class WebView
{
public:
    virtual ~WebView() = default;
    // The widget that shows the page; its parent owns it, and this object with it.
    virtual QWidget* widget() = 0;
    virtual void load(const QUrl& url) = 0;
    virtual QUrl url() const = 0;
};

// Makes web views. The desktop engine is loaded when the first view is made, so a
// process that shows no web page never pays for it.
class WebViewFactory
{
public:
    virtual ~WebViewFactory() = default;
    // A view inside `host` (filling it), or nothing when no web engine is available.
    virtual WebView* createWebView(QWidget* host, const WebViewPolicy& policy) = 0;
};

// The entry point of the web-engine module: "vexo_create_web_view_factory".
using VexoCreateWebViewFactory = WebViewFactory* (*)();
