#pragma once

#include "platform/WebView.h"

#include <memory>

class QLibrary;

// The desktop's web views: the Qt WebEngine module (vexo_webengine) is loaded when the
// first view is asked for, never at start-up. Without the module no view is made and
// the reason is logged once.
class WebEngineModule : public WebViewFactory
{
public:
    WebEngineModule();
    ~WebEngineModule() override;

    WebView* createWebView(QWidget* host, const WebViewPolicy& policy) override;

    // Where the module is looked for, first match wins.
    static QStringList candidatePaths();
    bool isLoaded() const { return m_factory != nullptr; }

private:
    bool load();

    std::unique_ptr<QLibrary> m_library;
    WebViewFactory* m_factory = nullptr;
    bool m_tried = false;
};
