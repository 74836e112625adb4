/*
 * Builds a help window that deletes itself on close, all from its constructor. The constructor
 * sets keyboard handling and the localized title, then windowDidLoad looks up the product page of
 * the user's language. It records that address in m_page for pageUrl and logs it. Only when both
 * an address and a factory exist does it create a web view under a page policy for that address
 * and load it.
 */
#include "ui/windows/RQVexoHelpWindowController.h"

#include "ui_RQVexoHelpWindowController.h"

#include "platform/WebView.h"
#include "services/support/RQChangeLanguage.h"
#include "ui/controls/RQKeyboardWindow.h"
#include "ui/windows/RQWebPagePolicy.h"

#include <QLoggingCategory>
#include <QUrl>

Q_LOGGING_CATEGORY(lcRQVexoHelpWindowController, "vexo.web")

RQVexoHelpWindowController::RQVexoHelpWindowController(WebViewFactory* factory, Workspace* workspace,
                                                       QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RQVexoHelpWindowController>())
{
    ui->setupUi(this);
    // With WA_DeleteOnClose, closing frees the window, so no caller may keep the pointer past
    // close.
    setAttribute(Qt::WA_DeleteOnClose);
    // It takes the focus when shown, and Escape closes it.
    RQKeyboardWindow::attach(this, {.cancel = [this] { close(); }, .takesFocus = true});
    setWindowTitle(RQChangeLanguage::localizedString(QStringLiteral("foundation_app_list_TitleString")));
    windowDidLoad(factory, workspace);
}

RQVexoHelpWindowController::~RQVexoHelpWindowController() = default;

QUrl RQVexoHelpWindowController::pageUrl() const
{
    return m_page;
}

void RQVexoHelpWindowController::windowDidLoad(WebViewFactory* factory, Workspace* workspace)
{
    // The address is looked up once, at construction; a later language change does not reach an
    // open window.
    m_page = RQWebPagePolicy::productPageUrl(RQChangeLanguage::userLanguage());
    qCInfo(lcRQVexoHelpWindowController).noquote() << QStringLiteral("-----%1").arg(m_page.toString());
    // m_page is stored before this check, so pageUrl reports the lookup result, empty included,
    // even when no view is made.
    if (m_page.isEmpty() || !factory)
        return;
    // The created view's pointer is not kept anywhere in this class.
    if (WebView* view = factory->createWebView(this, RQWebPagePolicy::policyForPage(m_page, workspace)))
        view->load(m_page);
}
