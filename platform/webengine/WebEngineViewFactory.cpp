/*
 * Builds web views on Qt WebEngine. The factory makes one off-the-record profile when it is
 * constructed and hands it to every view. Each view wraps a QWebEngineView whose page, a
 * PolicyPage, asks the view's WebViewPolicy callbacks about navigation and certificates.
 * Permissions, protocol handlers, file system access and downloads are all refused. A new window
 * becomes a hidden page whose first main-frame navigation is passed to openExternally. The extern
 * "C" function at the end is the symbol WebEngineModule resolves.
 */
#include "platform/webengine/WebEngineViewFactory.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>
#include <QWebEngineView>

Q_LOGGING_CATEGORY(lcWebEngine, "vexo.web")

namespace {

// A page that asks its policy before it leaves its host, opens new windows outside,
// and grants no permission.
class PolicyPage : public QWebEnginePage
{
public:
    enum class Kind {
        Shown,
        // The page of a new window the shown page asked for: it loads nothing, and the
        // address of its first navigation goes to the browser.
        NewWindow
    };

    PolicyPage(QWebEngineProfile* profile, const WebViewPolicy& policy, Kind kind, QObject* parent)
        : QWebEnginePage(profile, parent), m_policy(policy), m_kind(kind)
    {
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                    qCInfo(lcWebEngine).noquote()
                        << "permission refused:" << origin.toDisplayString() << feature;
                    setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                });
        // The error arrives const, so it is copied to accept or reject it. It is accepted only
        // when the policy has a certificate callback and that callback agrees for this chain and
        // host.
        connect(this, &QWebEnginePage::certificateError, this,
                [this](const QWebEngineCertificateError& error) {
                    QWebEngineCertificateError e = error;
                    const bool accepted = m_policy.acceptCertificate &&
                                          m_policy.acceptCertificate(e.certificateChain(), e.url().host());
                    if (accepted)
                        e.acceptCertificate();
                    else
                        e.rejectCertificate();
                });
        connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
                [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
                [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (m_kind == Kind::NewWindow) {
            // Refused before anything is fetched: the window has nothing else to show.
            if (isMainFrame && !m_handedOn) {
                m_handedOn = true;
                qCInfo(lcWebEngine).noquote() << "new window refused:" << url.toDisplayString();
                if (m_policy.openExternally)
                    m_policy.openExternally(url);
                // The page deletes itself once the address is handed on.
                deleteLater();
            }
            return false;
        }
        // Frames are not put to the policy; only https, data and about pages may load in them.
        if (!isMainFrame)
            return url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("data") ||
                   url.scheme() == QLatin1String("about");
        if (m_policy.acceptNavigation && m_policy.acceptNavigation(url))
            return true;
        // A link the user followed off the page goes to the desktop's browser.
        if (type == NavigationTypeLinkClicked && m_policy.openExternally)
            m_policy.openExternally(url);
        return false;
    }

    QWebEnginePage* createWindow(WebWindowType) override
    {
        // A page that is never shown catches the address the new window would load.
        return new PolicyPage(profile(), m_policy, Kind::NewWindow, this);
    }

    // Messages from page scripts are discarded.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override
    {
    }

private:
    WebViewPolicy m_policy;
    Kind m_kind;
    bool m_handedOn = false;
};

class EngineWebView : public WebView
{
public:
    EngineWebView(QWidget* host, QWebEngineProfile* profile, const WebViewPolicy& policy)
    {
        // The view is a child of the host, and the page a child of the view, so deleting the host
        // deletes both.
        m_view = new QWebEngineView(host);
        m_page = new PolicyPage(profile, policy, PolicyPage::Kind::Shown, m_view);
        m_view->setPage(m_page);
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        // The view lives and dies with its widget.
        QObject::connect(m_view, &QObject::destroyed, [this] { delete this; });
        if (host->layout())
            host->layout()->addWidget(m_view);
        else
            m_view->setGeometry(host->rect());
    }

    QWidget* widget() override { return m_view; }
    void load(const QUrl& url) override { m_view->load(url); }
    QUrl url() const override { return m_view->url(); }

private:
    QWebEngineView* m_view = nullptr;
    PolicyPage* m_page = nullptr;
};

} // namespace

WebEngineViewFactory::WebEngineViewFactory()
{
    // Off the record: no cookies, cache or history on disk.
    m_profile = new QWebEngineProfile(QCoreApplication::instance());
    // The profile is a child of the application, so it lives until the application ends. After
    // that, m_profile reads null and createWebView returns nullptr.
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setSpellCheckEnabled(false);
    QWebEngineSettings* settings = m_profile->settings();
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    QObject::connect(
        m_profile, &QWebEngineProfile::downloadRequested, m_profile, [](QWebEngineDownloadRequest* download) {
            qCInfo(lcWebEngine).noquote() << "download refused:" << download->url().toDisplayString();
            // Every download is cancelled and logged.
            download->cancel();
        });
}

WebEngineViewFactory::~WebEngineViewFactory() = default;

WebView* WebEngineViewFactory::createWebView(QWidget* host, const WebViewPolicy& policy)
{
    if (!host || !m_profile)
        return nullptr;
    return new EngineWebView(host, m_profile, policy);
}

// extern "C" keeps the name unmangled, so it can be resolved by this exact string.
extern "C" Q_DECL_EXPORT WebViewFactory* vexo_create_web_view_factory()
{
    return new WebEngineViewFactory();
}
