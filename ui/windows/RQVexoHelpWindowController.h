#pragma once

#include <QUrl>
#include <QWidget>

#include <memory>

namespace Ui {
class RQVexoHelpWindowController;
}

class WebView;
class WebViewFactory;
class Workspace;

// A separate help window with the product page of the interface language (no feature opens it). It deletes
// itself when closed.
class RQVexoHelpWindowController : public QWidget
{
    Q_OBJECT
public:
    RQVexoHelpWindowController(WebViewFactory* factory, Workspace* workspace, QWidget* parent = nullptr);
    ~RQVexoHelpWindowController() override;

    // Left unset: the window's content holds the web view.
    WebView* webView() const { return nullptr; }
    QUrl pageUrl() const;

private:
    void windowDidLoad(WebViewFactory* factory, Workspace* workspace);

    std::unique_ptr<Ui::RQVexoHelpWindowController> ui;
    QUrl m_page;
};
