/*
 * Web views for tests: each view is a plain QWidget child of the host, added to the host's layout
 * or sized to its rect. The factory counts the views it made and keeps the last host and the last
 * view for a test to inspect.
 */
#pragma once

#include "platform/WebView.h"

#include <QList>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

// A web view that loads nothing: it records the addresses it was asked to show.
class FakeWebView : public WebView
{
public:
    FakeWebView(QWidget* host, const WebViewPolicy& policy) : policy(policy)
    {
        view = new QWidget(host);
        view->setObjectName(QStringLiteral("fakeWebView"));
        if (host->layout())
            host->layout()->addWidget(view);
        else
            view->setGeometry(host->rect());
        // The view deletes itself when its widget is destroyed, so it lives as long as the host
        // keeps that widget; the factory's `last` is not cleared then, so read it only while the
        // widget lives.
        QObject::connect(view, &QObject::destroyed, [this] { delete this; });
    }

    QWidget* widget() override { return view; }
    void load(const QUrl& url) override { loads << url; }
    QUrl url() const override { return loads.isEmpty() ? QUrl() : loads.last(); }

    QPointer<QWidget> view;
    WebViewPolicy policy;
    QList<QUrl> loads;
};

class FakeWebViewFactory : public WebViewFactory
{
public:
    // Makes no view, as without a web engine.
    bool unavailable = false;
    int made = 0;
    QPointer<QWidget> lastHost;
    FakeWebView* last = nullptr;

    WebView* createWebView(QWidget* host, const WebViewPolicy& policy) override
    {
        // With no host there is nothing to parent the widget to, so a null host yields nullptr and
        // is not counted in `made`.
        if (unavailable || !host)
            return nullptr;
        ++made;
        lastHost = host;
        last = new FakeWebView(host, policy);
        return last;
    }
};
