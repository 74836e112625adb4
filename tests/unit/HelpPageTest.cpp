// The help and permission pages: which page each interface language shows, the web
// view made once at the first show, the missing host, and what the views may do.
#include "doubles/FakeWebViewFactory.h"
#include "doubles/FakeWorkspace.h"
#include "services/support/RQChangeLanguage.h"
#include "support/StderrCapture.h"
#include "support/TestCertificates.h"
#include "support/TestHome.h"
#include "support/TestServiceSettings.h"
#include "support/Wait.h"
#include "ui/windows/RQVexoHelpView.h"
#include "ui/windows/RQVexoHelpWindowController.h"
#include "ui/windows/RQVexoPrivatilyWindowController.h"
#include "ui/windows/RQWebPagePolicy.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSslConfiguration>

#include <gtest/gtest.h>

namespace {

// The permission host carries a port so the tests can check that the port is kept in the built
// URL.
const char* kProductHost = "help.vexo.test";
const char* kPermissionHost = "permission.vexo.test:8443";

// Writes the two [product] host keys; each test creates its TestHome before calling this.
void writeHosts()
{
    TestServiceSettings::write(
        {{QStringLiteral("product/product_page_host"), QString::fromLatin1(kProductHost)},
         {QStringLiteral("product/permission_page_host"), QString::fromLatin1(kPermissionHost)}});
}

} // namespace

// zh-Hans maps to product.html and zh-HK to product_tw.html; every other language, zh-Hant and the
// empty one included, maps to product_eng.html. The URL is https plus the host plus that path.
TEST(HelpPage, ThePageOfEachInterfaceLanguage)
{
    const struct
    {
        const char* language;
        const char* path;
    } cases[] = {{"zh-Hans", "/product.html"},  {"en", "/product_eng.html"},      {"ja", "/product_eng.html"},
                 {"zh-HK", "/product_tw.html"}, {"zh-Hant", "/product_eng.html"}, {"", "/product_eng.html"}};
    TestHome home;
    writeHosts();
    for (const auto& c : cases) {
        EXPECT_EQ(RQWebPagePolicy::productPagePath(QString::fromLatin1(c.language)),
                  QString::fromLatin1(c.path))
            << c.language;
        EXPECT_EQ(RQWebPagePolicy::productPageUrl(QString::fromLatin1(c.language)),
                  QUrl(QStringLiteral("https://help.vexo.test") + QString::fromLatin1(c.path)));
    }
    // The permission page has a fixed path on its own host and keeps the host's port.
    EXPECT_EQ(RQWebPagePolicy::permissionPageUrl(),
              QUrl(QStringLiteral("https://permission.vexo.test:8443/mac_permission_addition.html")));
}

// The help view makes no web view until it is first shown. At that show it loads the page of the
// current language (zh-HK gives product_tw.html) and parents the view to itself.
TEST(HelpPage, TheWebViewIsMadeAtTheFirstShowOnly)
{
    TestHome home;
    writeHosts();
    RQChangeLanguage::setUserLanguage(QStringLiteral("zh-HK"));
    FakeWebViewFactory factory;
    FakeWorkspace workspace;
    RQVexoHelpView help;
    help.setWebViews(&factory, &workspace);
    help.resize(860, 460);
    EXPECT_EQ(factory.made, 0);
    EXPECT_EQ(help.webView(), nullptr);

    help.show();
    ASSERT_EQ(factory.made, 1);
    ASSERT_NE(help.webView(), nullptr);
    EXPECT_EQ(factory.last->loads,
              QList<QUrl>{QUrl(QStringLiteral("https://help.vexo.test/product_tw.html"))});
    EXPECT_EQ(help.webView()->widget()->parentWidget(), &help);

    // Resizing, hiding, showing and a new interface language change nothing.
    help.resize(500, 300);
    help.hide();
    RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
    help.show();
    help.resize(900, 500);
    EXPECT_EQ(factory.made, 1);
    EXPECT_EQ(factory.last->loads.size(), 1);
    // Polled, because the web view's widget may follow the help view's size only later.
    EXPECT_TRUE(waitUntil([&] { return help.webView()->widget()->size() == help.size(); }));
}

// With no host setting, show makes no web view and writes a message naming the section and key to
// stderr.
TEST(HelpPage, WithoutAHostThePageStaysEmptyAndTheLogSaysWhy)
{
    TestHome home;
    TestServiceSettings::write({});
    FakeWebViewFactory factory;
    RQVexoHelpView help;
    help.setWebViews(&factory, nullptr);
    // Capture starts before show, because the message is written during show.
    StderrCapture capture;
    help.show();
    EXPECT_EQ(factory.made, 0);
    EXPECT_EQ(help.webView(), nullptr);
    EXPECT_TRUE(capture.text().contains("[product] product_page_host")) << capture.text().toStdString();
}

// Without the page's address the page says, in the interface language, which setting
// to add and in which file; once it is added, the next show loads the page.
TEST(HelpPage, WithoutAHostThePageSaysWhichSettingToAdd)
{
    for (const char* language : {"en", "zh-Hans", "zh-Hant", "zh-HK", "ja"}) {
        SCOPED_TRACE(language);
        // Each language gets its own home and an empty settings file, so no earlier iteration's
        // host is present.
        TestHome home;
        const QString servicesFile = TestServiceSettings::write({});
        RQChangeLanguage::setUserLanguage(QString::fromLatin1(language));
        FakeWebViewFactory factory;
        RQVexoHelpView help;
        help.setWebViews(&factory, nullptr);
        help.resize(860, 460);
        help.show();
        auto* notice = help.findChild<QLabel*>(QStringLiteral("pageNoticeTF"));
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->isVisible());
        const QString key = QStringLiteral("foundation_app_help_pageNotSetString");
        // If localizedString returns the key itself, the strings table has no entry for it.
        EXPECT_NE(RQChangeLanguage::localizedString(key), key) << "not in the strings table";
        // The notice is the localized text with %@ replaced by the path of the settings file.
        EXPECT_EQ(notice->text(),
                  RQChangeLanguage::localizedString(key).replace(QStringLiteral("%@"), servicesFile));
        for (const QString& part :
             {QStringLiteral("[product]"), QStringLiteral("product_page_host"), servicesFile})
            EXPECT_TRUE(notice->text().contains(part)) << part.toStdString();
        EXPECT_EQ(factory.made, 0);

        // After the host is written, hiding and showing again makes the web view once, loads the
        // page for that language and hides the notice; a later show makes no second view.
        writeHosts();
        help.hide();
        help.show();
        ASSERT_EQ(factory.made, 1);
        EXPECT_EQ(factory.last->loads,
                  QList<QUrl>{RQWebPagePolicy::productPageUrl(QString::fromLatin1(language))});
        EXPECT_FALSE(notice->isVisible());
        help.hide();
        help.show();
        EXPECT_EQ(factory.made, 1);
    }
}

TEST(HelpPage, WithoutAWebEngineThePageStaysEmpty)
{
    TestHome home;
    writeHosts();
    FakeWebViewFactory factory;
    // Makes the factory report that no web engine is available.
    factory.unavailable = true;
    RQVexoHelpView help;
    help.setWebViews(&factory, nullptr);
    help.show();
    EXPECT_EQ(help.webView(), nullptr);
}

// A URL stays only with the https scheme, the page's host compared without case, and the same
// effective port (an explicit 443 equals the default). Another scheme or port, a host that merely
// starts with the page host, and file, javascript and data URLs all leave.
TEST(HelpPage, NavigationStaysOnThePageHost)
{
    const QUrl page(QStringLiteral("https://help.vexo.test/product.html"));
    const struct
    {
        const char* url;
        bool stays;
    } cases[] = {
        {"https://help.vexo.test/faq.html#top", true},
        {"https://HELP.vexo.test/other.html", true},
        {"https://help.vexo.test:443/x", true},
        {"http://help.vexo.test/product.html", false},
        {"https://help.vexo.test:8443/product.html", false},
        {"https://evil.test/product.html", false},
        {"https://help.vexo.test.evil.test/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/html,hi", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RQWebPagePolicy::staysOnPage(QUrl(QString::fromLatin1(c.url)), page), c.stays) << c.url;

    FakeWorkspace workspace;
    // The policy accepts navigation only within the page, as staysOnPage does.
    const WebViewPolicy policy = RQWebPagePolicy::policyForPage(page, &workspace);
    EXPECT_TRUE(policy.acceptNavigation(QUrl(QStringLiteral("https://help.vexo.test/a"))));
    EXPECT_FALSE(policy.acceptNavigation(QUrl(QStringLiteral("https://shop.vexo.test/a"))));
    // Only the http and https URLs reach the workspace; the others are dropped without a request.
    for (const char* external : {"https://shop.vexo.test/a", "http://example.test/", "file:///etc/passwd",
                                 "javascript:alert(1)", "vexo:run", "mailto:a@b.test"})
        policy.openExternally(QUrl(QString::fromLatin1(external)));
    EXPECT_EQ(workspace.requests, (QStringList{QStringLiteral("openURL https://shop.vexo.test/a"),
                                               QStringLiteral("openURL http://example.test/")}));
}

// The chain must verify against the configured CA and match the host; an empty chain fails.
TEST(HelpPage, ACertificateIsAcceptedOnlyWhenItsChainVerifiesForTheHost)
{
    TestHome home;
    const TestCertificates& certs = TestCertificates::instance();
    const QList<QSslCertificate> trusted{certs.certificate(TestCertificates::Server::Trusted)};
    const QList<QSslCertificate> wrongHost{certs.certificate(TestCertificates::Server::WrongHost)};
    const QList<QSslCertificate> untrusted{certs.certificate(TestCertificates::Server::UntrustedCa)};
    const QUrl page(QStringLiteral("https://127.0.0.1:4443/product.html"));

    // Without [tls] extra_ca_file the test CA is trusted by nobody.
    TestServiceSettings::write({}, false);
    // The second argument false writes the settings without extra_ca_file.
    EXPECT_FALSE(RQWebPagePolicy::certificateVerifies(trusted, QStringLiteral("127.0.0.1")));

    TestServiceSettings::write({});
    EXPECT_TRUE(RQWebPagePolicy::certificateVerifies(trusted, QStringLiteral("127.0.0.1")));
    // A trusted chain still fails for a host it was not issued for.
    EXPECT_FALSE(RQWebPagePolicy::certificateVerifies(trusted, QStringLiteral("192.0.2.1")));
    EXPECT_FALSE(RQWebPagePolicy::certificateVerifies(wrongHost, QStringLiteral("127.0.0.1")));
    EXPECT_FALSE(RQWebPagePolicy::certificateVerifies(untrusted, QStringLiteral("127.0.0.1")));
    EXPECT_FALSE(RQWebPagePolicy::certificateVerifies({}, QStringLiteral("127.0.0.1")));

    const WebViewPolicy policy = RQWebPagePolicy::policyForPage(page, nullptr);
    EXPECT_TRUE(policy.acceptCertificate(trusted, QStringLiteral("127.0.0.1")));
    // Only for the page's own host.
    EXPECT_FALSE(policy.acceptCertificate(trusted, QStringLiteral("localhost")));
    // The default trust of the process is left as it was.
    EXPECT_FALSE(QSslConfiguration::defaultConfiguration().caCertificates().contains(
        QSslCertificate::fromPath(certs.caFile()).value(0)));
}

// Each controller makes its web view and loads its page while it is being constructed. The help
// page uses the zh-Hans path, and each controller logs its URL with its own prefix.
TEST(HelpWindows, EachLogsItsPageAndLoadsIt)
{
    TestHome home;
    writeHosts();
    RQChangeLanguage::setUserLanguage(QStringLiteral("zh-Hans"));
    FakeWebViewFactory factory;
    StderrCapture capture;
    QPointer<RQVexoHelpWindowController> help = new RQVexoHelpWindowController(&factory, nullptr);
    ASSERT_EQ(factory.made, 1);
    EXPECT_EQ(factory.last->loads, QList<QUrl>{QUrl(QStringLiteral("https://help.vexo.test/product.html"))});
    EXPECT_EQ(help->webView(), nullptr);
    QPointer<RQVexoPrivatilyWindowController> privacy =
        new RQVexoPrivatilyWindowController(&factory, nullptr);
    ASSERT_EQ(factory.made, 2);
    EXPECT_EQ(
        factory.last->loads,
        QList<QUrl>{QUrl(QStringLiteral("https://permission.vexo.test:8443/mac_permission_addition.html"))});
    const QByteArray log = capture.text();
    EXPECT_TRUE(log.contains("-----https://help.vexo.test/product.html")) << log.toStdString();
    EXPECT_TRUE(log.contains("privatily--https://permission.vexo.test:8443/mac_permission_addition.html"));
    help->show();
    privacy->show();
    help->close();
    privacy->close();
    // Sending the pending DeferredDelete events must delete both windows after close, which clears
    // both QPointers.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!help && !privacy);
}
