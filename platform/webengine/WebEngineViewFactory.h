#pragma once

#include "platform/WebView.h"

#include <QObject>
#include <QPointer>

class QWebEngineProfile;

// Web views on Qt WebEngine. Built as a module of its own that the application loads
// at its first web page: one private profile that keeps nothing on disk, no downloads,
// no permissions granted, navigation and certificates decided by each view's policy.
class WebEngineViewFactory : public WebViewFactory
{
public:
    WebEngineViewFactory();
    ~WebEngineViewFactory() override;

    WebView* createWebView(QWidget* host, const WebViewPolicy& policy) override;

private:
    QPointer<QWebEngineProfile> m_profile;
};
