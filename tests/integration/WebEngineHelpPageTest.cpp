// The help page on the real web engine, loaded at its first show from a loopback HTTPS
// stand-in whose certificate only [tls] extra_ca_file makes trusted.
#include "doubles/FakeWorkspace.h"
#include "platform/WebView.h"
#include "platform/linux/WebEngineModule.h"
#include "services/support/RQChangeLanguage.h"
#include "support/HelpPageStandIn.h"
#include "support/TestHome.h"
#include "support/TestServiceSettings.h"
#include "support/Wait.h"
#include "ui/windows/RQVexoHelpView.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

class WebEngineHelpPage : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The engine's sandbox refuses to run as root (CI), and Xvfb has no GPU: for this
        // test process only.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }
    static WebEngineModule& module()
    {
        // One engine per process, as in the application.
        static WebEngineModule* engine = new WebEngineModule();
        return *engine;
    }
};

} // namespace

TEST_F(WebEngineHelpPage, LoadsThePageOnceAndSendsLinksOffItToTheBrowser)
{
    TestHome home;
    HelpPageStandIn server;
    ASSERT_TRUE(server.start());
    TestServiceSettings::write({{QStringLiteral("product/product_page_host"), server.hostSetting()}});
    RQChangeLanguage::setUserLanguage(QStringLiteral("ja"));
    server.expectPage("/product_eng.html");

    FakeWorkspace workspace;
    RQVexoHelpView help;
    help.setWebViews(&module(), &workspace);
    help.resize(860, 460);
    EXPECT_FALSE(module().isLoaded());
    help.show();
    ASSERT_TRUE(module().isLoaded());
    ASSERT_NE(help.webView(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return server.requestsFor("/product_eng.html") == 1; }, 30000))
        << server.violations().join(u'\n').toStdString();
    WebView* view = help.webView();
    for (const QSize size : {QSize(500, 300), QSize(900, 600), QSize(860, 460)}) {
        help.resize(size);
        spinFor(100);
    }
    help.hide();
    help.show();
    EXPECT_EQ(help.webView(), view);
    // One web view, and nothing else shown on the page (its text for a missing address
    // stays hidden).
    QList<QWidget*> shown;
    for (QWidget* child : help.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!child->isHidden())
            shown << child;
    EXPECT_EQ(shown, QList<QWidget*>{view->widget()});

    // The link to another host goes to the browser, not into the view. The page may still
    // be drawing: click until the browser is asked.
    QWidget* input = view->widget()->focusProxy() ? view->widget()->focusProxy() : view->widget();
    ASSERT_TRUE(waitUntil(
        [&] {
            QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(60, 40));
            return waitUntil([&] { return !workspace.requests.isEmpty(); }, 1000);
        },
        30000));
    EXPECT_EQ(workspace.requests.first(), QStringLiteral("openURL %1").arg(HelpPageStandIn::externalLink));
    EXPECT_EQ(view->url(), QUrl(QStringLiteral("https://%1/product_eng.html").arg(server.hostSetting())));
    spinFor(300);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.violations().isEmpty()) << server.violations().join(u'\n').toStdString();
}

TEST_F(WebEngineHelpPage, AServerOutsideTheTrustGetsNoRequest)
{
    TestHome home;
    HelpPageStandIn server(TestCertificates::Server::UntrustedCa);
    ASSERT_TRUE(server.start());
    TestServiceSettings::write({{QStringLiteral("product/product_page_host"), server.hostSetting()}});
    RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
    FakeWorkspace workspace;
    RQVexoHelpView help;
    help.setWebViews(&module(), &workspace);
    help.resize(860, 460);
    help.show();
    ASSERT_NE(help.webView(), nullptr);
    // The engine meets the certificate, which is refused: no request follows.
    ASSERT_TRUE(waitUntil([&] { return server.connections() > 0; }, 30000));
    spinFor(2000);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(workspace.requests.isEmpty());
}

TEST_F(WebEngineHelpPage, ANewWindowLoadsNothingAndItsAddressGoesToTheBrowser)
{
    TestHome home;
    HelpPageStandIn server;
    ASSERT_TRUE(server.start());
    // The server the new windows ask for, on the same trusted certificate: a page of the
    // engine that accepted it would reach it. It expects nothing.
    HelpPageStandIn other;
    ASSERT_TRUE(other.start());
    const QByteArray origin = "https://" + other.hostSetting().toLatin1();
    TestServiceSettings::write({{QStringLiteral("product/product_page_host"), server.hostSetting()}});
    RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
    server.expectPage("/product_eng.html", origin);

    FakeWorkspace workspace;
    RQVexoHelpView help;
    help.setWebViews(&module(), &workspace);
    help.resize(860, 460);
    help.show();
    ASSERT_NE(help.webView(), nullptr);
    WebView* view = help.webView();
    QWidget* input = view->widget()->focusProxy() ? view->widget()->focusProxy() : view->widget();
    // The page may still be drawing: click the link off it until the browser is asked,
    // then every click lands.
    ASSERT_TRUE(waitUntil(
        [&] {
            QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(60, 40));
            return waitUntil([&] { return !workspace.requests.isEmpty(); }, 1000);
        },
        30000))
        << server.violations().join(u'\n').toStdString();
    input = view->widget()->focusProxy() ? view->widget()->focusProxy() : view->widget();

    const struct
    {
        const char* window;
        int row;
        QByteArray address;
    } windows[] = {{"link into a new window", 1, HelpPageStandIn::newWindowLink(origin)},
                   {"window.open()", 2, HelpPageStandIn::openedWindow(origin)}};
    for (const auto& w : windows) {
        workspace.requests.clear();
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(60, 120 * w.row + 60));
        EXPECT_TRUE(waitUntil([&] { return !workspace.requests.isEmpty(); })) << w.window;
        // Proves that no second request follows within the time.
        spinFor(500);
        EXPECT_EQ(workspace.requests,
                  QStringList{QStringLiteral("openURL ") + QString::fromLatin1(w.address)})
            << w.window;
    }

    // A window of another scheme is not handed on. The new window that follows it shows
    // that its click was handled.
    workspace.requests.clear();
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(60, 120 * 3 + 40));
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(60, 120 * 1 + 60));
    EXPECT_TRUE(waitUntil([&] { return !workspace.requests.isEmpty(); }));
    // Proves that no request for the other scheme comes late.
    spinFor(500);
    EXPECT_EQ(workspace.requests, QStringList{QStringLiteral("openURL ") +
                                              QString::fromLatin1(HelpPageStandIn::newWindowLink(origin))});

    // The help page stays, and the other server is never reached.
    EXPECT_EQ(view->url(), QUrl(QStringLiteral("https://%1/product_eng.html").arg(server.hostSetting())));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.violations().isEmpty()) << server.violations().join(u'\n').toStdString();
    EXPECT_EQ(other.connections(), 0);
    EXPECT_TRUE(other.requests().isEmpty()) << other.violations().join(u'\n').toStdString();
}
