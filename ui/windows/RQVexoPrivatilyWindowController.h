#pragma once

#include <QUrl>
#include <QWidget>

#include <memory>

namespace Ui {
class RQVexoPrivatilyWindowController;
}

class WebView;
class WebViewFactory;
class Workspace;

// The permission help window, which explains how to grant the application's permissions (no feature opens
// it). It deletes itself when closed.
class RQVexoPrivatilyWindowController : public QWidget
{
    Q_OBJECT
public:
    RQVexoPrivatilyWindowController(WebViewFactory* factory, Workspace* workspace, QWidget* parent = nullptr);
    ~RQVexoPrivatilyWindowController() override;

    // Left unset: the window's content holds the web view.
    WebView* webView() const { return nullptr; }
    QUrl pageUrl() const;

private:
    void windowDidLoad(WebViewFactory* factory, Workspace* workspace);

    std::unique_ptr<Ui::RQVexoPrivatilyWindowController> ui;
    QUrl m_page;
};
