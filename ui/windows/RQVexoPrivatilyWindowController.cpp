/*
 * Builds the permission help window from its constructor, in the same shape as the help window.
 * windowDidLoad fetches RQWebPagePolicy::permissionPageUrl, which takes no language argument, and
 * stores the result for pageUrl and logs it. Only with a non-empty address and a factory does it
 * create a web view under that page's policy and load it.
 */
#include "ui/windows/RQVexoPrivatilyWindowController.h"

#include "ui_RQVexoPrivatilyWindowController.h"

#include "platform/WebView.h"
#include "services/support/RQChangeLanguage.h"
#include "ui/windows/RQWebPagePolicy.h"

#include <QLoggingCategory>
#include <QUrl>

Q_LOGGING_CATEGORY(lcRQVexoPrivatilyWindowController, "vexo.web")

RQVexoPrivatilyWindowController::RQVexoPrivatilyWindowController(WebViewFactory* factory,
                                                                 Workspace* workspace, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RQVexoPrivatilyWindowController>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // The title uses the same localized key as the help window.
    setWindowTitle(RQChangeLanguage::localizedString(QStringLiteral("foundation_app_list_TitleString")));
    windowDidLoad(factory, workspace);
}

RQVexoPrivatilyWindowController::~RQVexoPrivatilyWindowController() = default;

QUrl RQVexoPrivatilyWindowController::pageUrl() const
{
    return m_page;
}

void RQVexoPrivatilyWindowController::windowDidLoad(WebViewFactory* factory, Workspace* workspace)
{
    m_page = RQWebPagePolicy::permissionPageUrl();
    qCInfo(lcRQVexoPrivatilyWindowController).noquote()
        << QStringLiteral("privatily--%1").arg(m_page.toString());
    // An empty address or a missing factory leaves the window with no web view, but pageUrl still
    // returns what was looked up.
    if (m_page.isEmpty() || !factory)
        return;
    if (WebView* view = factory->createWebView(this, RQWebPagePolicy::policyForPage(m_page, workspace)))
        view->load(m_page);
}
