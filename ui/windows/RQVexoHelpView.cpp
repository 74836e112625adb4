/*
 * Builds the help page's web view lazily. showEvent waits until setWebViews has supplied a
 * factory, then asks RQWebPagePolicy for the product page of the user's language. It either shows
 * a notice with the settings path in place of the page, or creates the view with a page policy for
 * that address and loads it.
 */
#include "ui/windows/RQVexoHelpView.h"

#include "ui_RQVexoHelpView.h"

#include "platform/WebView.h"
#include "services/net/ServiceSettings.h"
#include "services/support/RQChangeLanguage.h"
#include "ui/windows/RQWebPagePolicy.h"

#include <QLabel>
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

QLabel* RQVexoHelpView::pageNoticeTF() const
{
    return ui->pageNoticeTF;
}

void RQVexoHelpView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Without a factory nothing is built and m_made stays false, so a show after setWebViews still
    // gets its chance.
    if (m_made || !m_factory)
        return;
    const QUrl page = RQWebPagePolicy::productPageUrl(RQChangeLanguage::userLanguage());
    if (page.isEmpty()) {
        // The localized notice's %@ placeholder is replaced with the path from
        // ServiceSettings::load(), so the text can name that file.
        ui->pageNoticeTF->setText(
            RQChangeLanguage::localizedString(QStringLiteral("foundation_app_help_pageNotSetString"))
                .replace(QStringLiteral("%@"), ServiceSettings::load().path()));
        ui->pageNoticeTF->show();
        return;
    }
    ui->pageNoticeTF->hide();
    // m_made is set before creation, so a createWebView that returns null is not tried again on
    // later shows; the page then stays empty with the notice hidden.
    m_made = true;
    m_webView = m_factory->createWebView(this, RQWebPagePolicy::policyForPage(page, m_workspace));
    if (!m_webView)
        return;
    qCInfo(lcHelpView).noquote() << "help page" << page.toString();
    m_webView->load(page);
}
