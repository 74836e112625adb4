#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class RQVexoHelpView;
}

class WebView;
class WebViewFactory;
class Workspace;

// The help page of the main window: the product page of the interface language in a
// web view. The view is made, and the page loaded, when the page is first shown; later
// shows and resizes change nothing.
class RQVexoHelpView : public QWidget
{
    Q_OBJECT
public:
    explicit RQVexoHelpView(QWidget* parent = nullptr);
    ~RQVexoHelpView() override;

    // Where the web view comes from and where links off the page open.
    void setWebViews(WebViewFactory* factory, Workspace* workspace);
    WebView* webView() const { return m_webView; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::RQVexoHelpView> ui;
    WebViewFactory* m_factory = nullptr;
    Workspace* m_workspace = nullptr;
    WebView* m_webView = nullptr;
    bool m_made = false;
};
