#include "ui/windows/RQVexoHelpView.h"

#include "ui_RQVexoHelpView.h"

#include "platform/WebView.h"
#include "services/support/RQChangeLanguage.h"
#include "ui/windows/RQWebPagePolicy.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcHelpView, "vexo.web")

RQVexoHelpView::RQVexoHelpView(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::RQVexoHelpView>())
{
    ui->setupUi(this);
}

RQVexoHelpView::~RQVexoHelpView() = default;

void RQVexoHelpView::setWebViews(WebViewFactory* factory, Workspace* workspace)
{
    m_factory = factory;
    m_workspace = workspace;
}

void RQVexoHelpView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_made || !m_factory)
        return;
    m_made = true;
    const QUrl page = RQWebPagePolicy::productPageUrl(RQChangeLanguage::userLanguage());
    if (page.isEmpty())
        return;
    m_webView = m_factory->createWebView(this, RQWebPagePolicy::policyForPage(page, m_workspace));
    if (!m_webView)
        return;
    qCInfo(lcHelpView).noquote() << "help page" << page.toString();
    m_webView->load(page);
}
