#pragma once

#include "support/StandInHttpsServer.h"

#include <QByteArray>

// The product-page host on 127.0.0.1, as a browser engine meets it: every request must
// be a plain GET of the page's path carrying only the headers a browser sends (no
// cookie, no credentials). The page links once to another host and names no icon, so
// nothing else is fetched. A page that opens new windows has three more rows below the
// link, 120 pixels each: a link into a new window, a window.open() of an address, both
// on another server, and a window.open() of an address that is neither http nor https.
class HelpPageStandIn : public StandInHttpsServer
{
public:
    static constexpr const char* externalLink = "https://shop.vexo.test/buy";

    explicit HelpPageStandIn(TestCertificates::Server certificate = TestCertificates::Server::Trusted);

    // The addresses the page's new windows ask for on the server at `origin`
    // ("https://127.0.0.1:<port>").
    static QByteArray newWindowLink(const QByteArray& origin) { return origin + "/blank.html"; }
    static QByteArray openedWindow(const QByteArray& origin) { return origin + "/opened.html"; }
    static constexpr const char* openedOtherScheme = "vexo-test:window";

    // The next request is a GET of `path`, answered with the page; with an `origin`, the
    // page that opens new windows there.
    void expectPage(const QByteArray& path, const QByteArray& origin = QByteArray());
    // The requests for `path` seen so far.
    int requestsFor(const QByteArray& path) const;
    static QByteArray page(const QByteArray& origin = QByteArray());
};
