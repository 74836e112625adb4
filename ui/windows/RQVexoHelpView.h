#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class RQVexoHelpView;
}

class QLabel;
class WebView;
class WebViewFactory;
class Workspace;

// The help page of the main window: the product page of the interface language in a
// web view. The view is made, and the page loaded, when the page is first shown; later
// shows and resizes change nothing. While the page's address is not set, the page says
// which setting to add, and the next show looks for the address again.
class RQVexoHelpView : public QWidget
{
    Q_OBJECT
public:
    explicit RQVexoHelpView(QWidget* parent = nullptr);
    ~RQVexoHelpView() override;

    // Where the web view comes from and where links off the page open.
    void setWebViews(WebViewFactory* factory, Workspace* workspace);
    WebView* webView() const { return m_webView; }
    // The text shown in place of the page when its address is not set.
    QLabel* pageNoticeTF() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::RQVexoHelpView> ui;
    WebViewFactory* m_factory = nullptr;
    Workspace* m_workspace = nullptr;
    WebView* m_webView = nullptr;
    bool m_made = false;
};
